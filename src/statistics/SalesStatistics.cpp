#include "SalesStatistics.h"

#include <algorithm>
#include <map>

// Ranges compare on the stored ISO days as the range search does, so every statement on
// sales or purchases can read through a date index (in a data file the by-day figures through
// one that holds them, xiaoshoujilu_day_figures), but a data file's goods sold over a long
// range. total() gives 0 for no rows and skips nulls.
const QString StatisticsSql::salesByDay = QStringLiteral(
    "select xshijian, count(*), total(xNum), total(xXiaojia * xNum), total(xLirun) from xiaoshoujilu "
    "where xshijian between ? and ? group by xshijian order by xshijian");
const QString StatisticsSql::salesBetween = QStringLiteral(
    "select count(*), total(xNum), total(xXiaojia * xNum), total(xLirun) from xiaoshoujilu "
    "where xshijian between ? and ?");
const QString StatisticsSql::purchasesBetween = QStringLiteral(
    "select count(*), total(jNum), total(jRukujia * jNum) from jinhuojilu where jshijian between ? and ?");
// One pass gives both lists of best goods.
const QString StatisticsSql::goodsSoldBetween = QStringLiteral(
    "select xNo, max(xName), total(xLirun), total(xNum) from xiaoshoujilu "
    "where xshijian between ? and ? group by xNo order by xNo");
// Over a long range a data file reads every sale in goods-number order from the covering
// index (xiaoshoujilu_goods_sold) faster than it finds the range's sales by their days and
// sorts them: the day is compared as an expression, which it never reads through an index.
const QString StatisticsSql::goodsSoldOverLongRange = QStringLiteral(
    "select xNo, max(xName), total(xLirun), total(xNum) from xiaoshoujilu "
    "where coalesce(xshijian, xshijian) between ? and ? group by xNo order by xNo");
// A server compares goods numbers (citext) by lowering both sides, about a microsecond a
// comparison: grouping a million sales by them took longer than reading the table. It groups
// them by the number's text instead, then folds the few spellings of one goods together.
const QString StatisticsSql::serverGoodsSold = QStringLiteral(
    "select min(n), max(name), total(profit), total(pieces) from ("
    "select xNo::text as n, max(xName) as name, total(xLirun) as profit, total(xNum) as pieces from xiaoshoujilu "
    "where xshijian between ? and ? group by xNo::text) as sold group by lower(n) order by lower(n)");
const QString StatisticsSql::stockByCategory =
    QStringLiteral("select hLeibie, total(jiecun) from Huopin group by hLeibie");

namespace {

// The engines need different statements here: what makes one fast (a data file's covering
// index, a server's grouping by text) would make the other slow.
const QString& goodsSoldStatement(const Database& db, DateRange range)
{
    if (db.storage() == Storage::Server)
        return StatisticsSql::serverGoodsSold;
    const bool longRange = range.from.daysTo(range.to) + 1 >= StatisticsSql::longRangeDays;
    return longRange ? StatisticsSql::goodsSoldOverLongRange : StatisticsSql::goodsSoldBetween;
}

Params rangeParams(DateRange range)
{
    return {range.from, range.to};
}

SalesFigures salesAt(const ResultSet& rows, int r, int first)
{
    return {rows.value(r, first).toLongLong(), rows.value(r, first + 1).toDouble(),
            rows.value(r, first + 2).toDouble(), rows.value(r, first + 3).toDouble()};
}

void add(SalesFigures& to, const SalesFigures& more)
{
    to.sales += more.sales;
    to.pieces += more.pieces;
    to.revenue += more.revenue;
    to.profit += more.profit;
}

QDate periodOf(QDate day, Grouping grouping)
{
    return grouping == Grouping::Month ? QDate(day.year(), day.month(), 1) : day;
}

QDate nextPeriod(QDate period, Grouping grouping)
{
    return grouping == Grouping::Month ? period.addMonths(1) : period.addDays(1);
}

std::vector<GoodsFigures> top(std::vector<GoodsFigures> goods, size_t count, double GoodsFigures::*by)
{
    const auto higher = [by](const GoodsFigures& a, const GoodsFigures& b) {
        return a.*by != b.*by ? a.*by > b.*by : a.no < b.no;
    };
    count = std::min(count, goods.size());
    std::partial_sort(goods.begin(), goods.begin() + qsizetype(count), goods.end(), higher);
    goods.resize(count);
    return goods;
}

} // namespace

DateRange PreviousRange(DateRange range)
{
    if (range.isEmpty())
        return range;
    const bool wholeMonths = range.from.day() == 1 && range.to.day() == range.to.daysInMonth();
    if (wholeMonths) {
        const int months = (range.to.year() - range.from.year()) * 12 + range.to.month() - range.from.month() + 1;
        return {range.from.addMonths(-months), range.from.addDays(-1)};
    }
    const qint64 days = range.from.daysTo(range.to) + 1;
    return {range.from.addDays(-days), range.from.addDays(-1)};
}

std::vector<PeriodFigures> SalesByPeriod(const Database& db, DateRange range, Grouping grouping)
{
    std::vector<PeriodFigures> periods;
    if (range.isEmpty())
        return periods;
    for (QDate p = periodOf(range.from, grouping); p <= range.to; p = nextPeriod(p, grouping))
        periods.push_back({p, {}});
    const ResultSet days = db.query(StatisticsSql::salesByDay, rangeParams(range));
    size_t at = 0;
    for (int r = 0; r < days.recordCount(); ++r) {
        const QDate period = periodOf(days.value(r, 0).toDate(), grouping);
        while (at < periods.size() && periods[at].period < period)
            ++at;
        if (at < periods.size())
            add(periods[at].figures, salesAt(days, r, 1));
    }
    return periods;
}

SalesFigures SalesBetween(const Database& db, DateRange range)
{
    return salesAt(db.query(StatisticsSql::salesBetween, rangeParams(range)), 0, 0);
}

PurchaseFigures PurchasesBetween(const Database& db, DateRange range)
{
    const ResultSet row = db.query(StatisticsSql::purchasesBetween, rangeParams(range));
    return {row.value(0, 0).toLongLong(), row.value(0, 1).toDouble(), row.value(0, 2).toDouble()};
}

std::vector<GoodsFigures> GoodsSoldBetween(const Database& db, DateRange range)
{
    std::vector<GoodsFigures> goods;
    db.forEachRow(goodsSoldStatement(db, range), rangeParams(range), [](const QStringList&) {},
                  [&goods](RowValues row) {
                      goods.push_back({row[0].toVariant().toString(), row[1].toVariant().toString(),
                                       row[2].toVariant().toDouble(), row[3].toVariant().toDouble()});
                      return true;
                  });
    return goods;
}

std::vector<CategoryStock> StockByCategory(const Database& db)
{
    // A null category and an empty one are the same to the operator.
    std::map<QString, double> byName;
    const ResultSet rows = db.query(StatisticsSql::stockByCategory);
    for (int r = 0; r < rows.recordCount(); ++r)
        byName[rows.value(r, 0).toString()] += rows.value(r, 1).toDouble();
    std::vector<CategoryStock> stock;
    for (const auto& [category, value] : byName)
        stock.push_back({category, value});
    std::stable_sort(stock.begin(), stock.end(),
                     [](const CategoryStock& a, const CategoryStock& b) { return a.value > b.value; });
    return stock;
}

std::vector<GoodsFigures> TopByProfit(std::vector<GoodsFigures> goods, size_t count)
{
    return top(std::move(goods), count, &GoodsFigures::profit);
}

std::vector<GoodsFigures> TopByQuantity(std::vector<GoodsFigures> goods, size_t count)
{
    return top(std::move(goods), count, &GoodsFigures::pieces);
}

SalesStatistics GatherStatistics(const Database& db, DateRange range, Grouping grouping, QDate today)
{
    SalesStatistics s;
    s.range = range;
    s.grouping = grouping;
    s.periods = SalesByPeriod(db, range, grouping);
    for (const PeriodFigures& p : s.periods)
        add(s.total, p.figures);
    s.previousRange = PreviousRange(range);
    s.previous = SalesBetween(db, s.previousRange);
    std::vector<GoodsFigures> goods = GoodsSoldBetween(db, range);
    s.topProfit = TopByProfit(goods);
    s.topQuantity = TopByQuantity(std::move(goods));
    s.stock = StockByCategory(db);
    s.today = today;
    s.todaySales = SalesBetween(db, {today, today});
    s.todayPurchases = PurchasesBetween(db, {today, today});
    return s;
}

ResultSet PeriodList(const SalesStatistics& statistics)
{
    ResultSet list({QStringLiteral("时间"), QStringLiteral("销售笔数"), QStringLiteral("销售件数"), QStringLiteral("营业额"),
                    QStringLiteral("利润")});
    for (const PeriodFigures& p : statistics.periods) {
        if (statistics.grouping == Grouping::Day)
            list.appendDate(p.period);
        else
            list.append(p.period.toString(QStringLiteral("yyyy-MM")));
        list.appendInteger(p.figures.sales);
        list.appendReal(p.figures.pieces);
        list.appendReal(p.figures.revenue);
        list.appendReal(p.figures.profit);
    }
    return list;
}

ResultSet GoodsList(const std::vector<GoodsFigures>& goods)
{
    ResultSet list({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("利润"), QStringLiteral("销售数量")});
    for (const GoodsFigures& g : goods) {
        list.append(g.no);
        list.append(g.name);
        list.appendReal(g.profit);
        list.appendReal(g.pieces);
    }
    return list;
}

ResultSet StockList(const std::vector<CategoryStock>& stock)
{
    ResultSet list({QStringLiteral("货品类别"), QStringLiteral("结存金额")});
    for (const CategoryStock& c : stock) {
        list.append(c.category);
        list.appendReal(c.value);
    }
    return list;
}
