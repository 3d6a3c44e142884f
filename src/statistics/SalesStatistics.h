#pragma once

#include "Database.h"

#include <QDate>
#include <QString>
#include <vector>

// The figures of the business over a range of days: sales by day or month, the range
// beside the one before it, the best goods, the stock by category and today's summary.
// A null profit, price or quantity counts 0, as the sales totals count a null profit.

enum class Grouping { Day, Month };

// Both days included; a range whose first day is after its last holds nothing.
struct DateRange {
    QDate from;
    QDate to;
    bool isEmpty() const { return from > to; }
};

// The same range a period earlier: whole months (the 1st to a month's last day) go back
// by as many months, so a month is held against the month before; any other range goes
// back by its own number of days.
DateRange PreviousRange(DateRange range);

struct SalesFigures {
    qint64 sales = 0;  // records
    double pieces = 0; // Σ quantity
    double revenue = 0; // Σ sale price × quantity
    double profit = 0;
};

struct PeriodFigures {
    QDate period; // the day, or the 1st of the month
    SalesFigures figures;
};

struct GoodsFigures {
    QString no;
    QString name;
    double profit = 0;
    double pieces = 0;
};

struct CategoryStock {
    QString category; // empty for goods without one
    double value = 0;  // Σ jiecun
};

struct PurchaseFigures {
    qint64 purchases = 0;
    double pieces = 0;
    double amount = 0; // Σ purchase price × quantity
};

// Every period of the range in order, those without sales with zero figures.
std::vector<PeriodFigures> SalesByPeriod(const Database& db, DateRange range, Grouping grouping);
SalesFigures SalesBetween(const Database& db, DateRange range);
PurchaseFigures PurchasesBetween(const Database& db, DateRange range);
// The goods sold in the range with their profit and quantity, in no order.
std::vector<GoodsFigures> GoodsSoldBetween(const Database& db, DateRange range);
// The stock value of every category now, highest first.
std::vector<CategoryStock> StockByCategory(const Database& db);

// The count goods with the highest profit, or the highest quantity; ties by goods number.
std::vector<GoodsFigures> TopByProfit(std::vector<GoodsFigures> goods, size_t count = 10);
std::vector<GoodsFigures> TopByQuantity(std::vector<GoodsFigures> goods, size_t count = 10);

// What the statistics window shows, read in one go.
struct SalesStatistics {
    DateRange range;
    Grouping grouping = Grouping::Day;
    std::vector<PeriodFigures> periods;
    SalesFigures total;
    DateRange previousRange;
    SalesFigures previous;
    std::vector<GoodsFigures> topProfit;
    std::vector<GoodsFigures> topQuantity;
    std::vector<CategoryStock> stock;
    QDate today;
    SalesFigures todaySales;
    PurchaseFigures todayPurchases;
};

SalesStatistics GatherStatistics(const Database& db, DateRange range, Grouping grouping, QDate today);

// The figures behind the charts as lists, titled as the window names them, for an export.
ResultSet PeriodList(const SalesStatistics& statistics); // a day's date, or a month as YYYY-MM
ResultSet GoodsList(const std::vector<GoodsFigures>& goods);
ResultSet StockList(const std::vector<CategoryStock>& stock);

// The statements behind the figures, for the benchmark's engine-alone floor and plans.
namespace StatisticsSql {
extern const QString salesByDay;
extern const QString salesBetween;
extern const QString purchasesBetween;
// The goods sold in the range: lower() of the goods number, the number, name, profit and
// quantity, a row for each number or for each spelling of one (Database::caseBlindGroupKey).
QString goodsSold(const Database& db, DateRange range);
// From this many days on a data file reads the goods sold in the long range's way.
constexpr qint64 longRangeDays = 92;
// lower() of each category, the category and its stock value; as goodsSold, a row for each
// category or for each spelling of one.
QString stockByCategory(const Database& db);
} // namespace StatisticsSql
