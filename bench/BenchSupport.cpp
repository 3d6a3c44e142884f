/*
 * Fills a shop with goods and sales computed from the row index alone, so equal arguments give
 * equal rows, and condenses measured rounds into figures to print. Both fills run one insert per
 * row through Database and commit once after the last. The sample figures are worked out on
 * demand, sorting a copy where order matters, and are 0 while there are no rounds.
 */
#include "BenchSupport.h"

#include "Database.h"
#include "Transaction.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const char* const kinds[] = {"衬衫", "T恤", "牛仔裤", "连衣裙", "外套", "卫衣", "短裤", "夹克", "针织衫"};
const char* const styles[] = {"纯棉", "修身", "宽松", "商务", "休闲", "加绒", "高腰"};
const char* const categories[] = {"男装", "女装", "童装", "鞋类", "配饰"};
const char* const brands[] = {"青岚衣舍", "北屿", "溪禾", "暮云裳", "跃岭"};
const char* const sizes[] = {"S", "M", "L", "XL", "XXL 黑色", "均码"};
const char* const units[] = {"件", "条", "双"};

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

QString BenchGoodsNumber(int i)
{
    return QStringLiteral("HP%1").arg(i, 7, 10, QLatin1Char('0'));
}

void FillBenchGoods(Database& db, int count, double stockBase)
{
    const QString sql = QStringLiteral(
        "insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, hBak, jiecun) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Transaction tx(db);
    for (int i = 0; i < count; ++i) {
        // The style changes with every row and the kind with every seventh, so the pairs repeat
        // after 63 goods; goods 8 takes the second of each and ends in 8.
        const QString name = text(styles[i % 7]) + text(kinds[(i / 7) % 9]) + QString::number(i % 1000);
        const double num = stockBase + i % 120;
        // Runs from 5.00 to 504.99; goods 2 costs 5.74.
        const double price = 5 + (i * 37 % 50000) / 100.0;
        const QVariant remark = i % 3 == 0 ? QVariant() : i % 6 == 1 ? text("Summer Sale") : text("有待添加中...");
        db.exec(sql, {BenchGoodsNumber(i), text(categories[i % 5]), name, text(sizes[i % 6]), text(units[i % 3]),
                      text(brands[(i / 5) % 5]), num, price, remark, num * price});
    }
    tx.commit();
}

void FillBenchSales(Database& db, int count)
{
    const QString sql = QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, "
                                       "xRukujia, xXiaojia, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Transaction tx(db);
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        // 7919 shares no factor with 50000, so the first 50,000 sales each hit a different goods
        // number. The product is taken in 64 bits because it outgrows an int after some 271,000
        // sales.
        const int goods = int((qint64(i) * 7919) % 50000);
        const double num = 1 + i % 5;
        // The same price FillBenchGoods gives this goods number, so sales and stock agree.
        const double cost = (500 + goods * 37 % 50000) / 100.0;
        const double price = std::round((cost + (i % 900) / 100.0) * 100) / 100;
        // Sales 0, 50, 100 and so on get a null profit, not a zero.
        const QVariant profit = i % 50 ? QVariant(std::round((price - cost) * num * 100) / 100) : QVariant();
        db.exec(sql, {first.addDays(i / 1000), BenchGoodsNumber(goods),
                      text(kinds[goods % 9]) + QString::number(goods % 1000), text(categories[goods % 5]), num,
                      text(units[goods % 3]), cost, price, profit});
    }
    tx.commit();
}

double Samples::median() const
{
    if (values_.empty())
        return 0;
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Samples::low() const
{
    return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end());
}

double Samples::high() const
{
    return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end());
}

double Samples::at(double share) const
{
    if (values_.empty())
        return 0;
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    // Adding 0.5 rounds to the nearest index: of five rounds, share 0.9 gives 4.1, so the highest.
    // A share outside 0 to 1 would index past the values.
    return sorted[size_t(share * double(sorted.size() - 1) + 0.5)];
}

void PrintSeconds(const char* what, const Samples& s)
{
    std::printf("  %-44s %8.4f s   (%.4f – %.4f)\n", what, s.median(), s.low(), s.high());
}

void PrintRatio(const char* what, const Samples& s)
{
    std::printf("  %-44s %8.3f     (%.3f – %.3f)\n", what, s.median(), s.low(), s.high());
}

bool SyncOpenFile(QFile& file)
{
    // Qt's own buffer must reach the system first, as the sync below covers only what the system
    // already holds.
    if (!file.flush())
        return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}
