#pragma once

#include <QString>
#include <utility>
#include <vector>

class Database;
class QFile;

// What the benchmarks share beside the engine floor: the shop they run on, the spread of
// their rounds and a file sync.

// The number of goods i: HP and seven digits.
QString BenchGoodsNumber(int i);

// count goods, numbered by BenchGoodsNumber, through the engine layer in one transaction:
// names, categories, brands, sizes and prices varied enough that sorting and searching
// work as on a real shop; one in three has no remark, one in six "Summer Sale". Each has
// stockBase plus up to 119 in stock.
void FillBenchGoods(Database& db, int count, double stockBase = 0);

// count sales, a thousand a day from 2024-01-01 on, of goods spread over 50,000 numbers,
// prices with two decimals; one profit in fifty is missing.
void FillBenchSales(Database& db, int count);

// Round figures: median, lowest and highest round.
class Samples {
public:
    explicit Samples(std::vector<double> values = {}) : values_(std::move(values)) {}
    void add(double value) { values_.push_back(value); }
    bool empty() const { return values_.empty(); }
    size_t size() const { return values_.size(); }
    double median() const;
    double low() const;
    double high() const;
    // The round that so large a share of the rounds (0 to 1) is at or below, by nearest rank.
    double at(double share) const;

private:
    std::vector<double> values_;
};

// "what  median s  (low – high)" and the same for a ratio.
void PrintSeconds(const char* what, const Samples& s);
void PrintRatio(const char* what, const Samples& s);

// Forces what was written to the open file onto the disk; false where the system refused.
bool SyncOpenFile(QFile& file);
