#include "SalesStatistics.h"

#include <QHash>
#include <algorithm>
#include <map>

// Ranges compare on the stored ISO days as the range search does, so every statement on
// sales or purchases can read through a date index (in a data file the by-day figures through
// one that holds them, xiaoshoujilu_day_figures), but a data file's goods sold over a long
// range. total() gives 0 for no rows, sum() null; both skip nulls. The figures of a range add
// up with sum(), which a server may share out among parallel workers (three years of sales
// in a third of the time).
const QString StatisticsSql::salesByDay = QStringLiteral(
    "select xshijian, count(*), sum(xNum), sum(xXiaojia * xNum), sum(xLirun) from xiaoshoujilu "
    "where xshijian between ? and ? group by xshijian order by xshijian");
const QString StatisticsSql::salesBetween = QStringLiteral(
    "select count(*), sum(xNum), sum(xXiaojia * xNum), sum(xLirun) from xiaoshoujilu "
    "where xshijian between ? and ?");
const QString StatisticsSql::purchasesBetween = QStringLiteral(
    "select count(*), total(jNum), total(jRukujia * jNum) from jinhuojilu where jshijian between ? and ?");

QString StatisticsSql::stockByCategory(const Database& db)
{
    return QStringLiteral("select lower(c), c, v from (select %1 as c, total(jiecun) as v from Huopin group by %1) as stock")
        .arg(db.caseBlindGroupKey(QStringLiteral("hLeibie")));
}

// One pass gives both lists of best goods. Parallel workers gained nothing here (each holds
// every goods), so it adds up with total(), which a server keeps in one process. Over a long
// range a data file reads every sale in goods-number order from the covering index
// (xiaoshoujilu_goods_sold) faster than it finds the range's sales by their days and sorts
// them: the day is compared as an expression, which it never reads through an index. A
// server reads the whole table either way.
QString StatisticsSql::goodsSold(const Database& db, DateRange range)
{
    const bool longRange = range.from.daysTo(range.to) + 1 >= longRangeDays;
    return QStringLiteral("select lower(n), n, name, profit, pieces from ("
                          "select %1 as n, max(xName) as name, total(xLirun) as profit, total(xNum) as pieces "
                          "from xiaoshoujilu where %2 between ? and ? group by %1) as sold")
        .arg(db.caseBlindGroupKey(QStringLiteral("xNo")),
             longRange ? QStringLiteral("coalesce(xshijian, xshijian)") : QStringLiteral("xshijian"));
}

namespace {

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

QString textOf(const RowValue& value)
{
    return QString::fromUtf8(value.bytes);
}

// The rows of one goods in several spellings (B02, b02) as one: its lowest spelling, and
// the highest name as within one spelling.
void fold(GoodsFigures& into, GoodsFigures&& more)
{
    into.no = std::min(into.no, more.no);
    into.name = std::max(into.name, more.name);
    into.profit += more.profit;
    into.pieces += more.pieces;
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
    QHash<QString, size_t> byNumber; // lower() of the goods number
    db.forEachRow(StatisticsSql::goodsSold(db, range), rangeParams(range), [](const QStringList&) {},
                  [&](RowValues row) {
                      GoodsFigures g{textOf(row[1]), textOf(row[2]), row[3].real, row[4].real};
                      const QString number = textOf(row[0]);
                      const auto known = byNumber.constFind(number);
                      if (known == byNumber.cend()) {
                          byNumber.insert(number, goods.size());
                          goods.push_back(std::move(g));
                      } else {
                          fold(goods[*known], std::move(g));
                      }
                      return true;
                  });
    return goods;
}

std::vector<CategoryStock> StockByCategory(const Database& db)
{
    // A null category and an empty one are the same to the operator.
    std::map<QString, CategoryStock> byName; // lower() of the name
    const ResultSet rows = db.query(StatisticsSql::stockByCategory(db));
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString name = rows.value(r, 1).toString();
        CategoryStock& category = byName.try_emplace(rows.value(r, 0).toString(), CategoryStock{name, 0}).first->second;
        category.category = std::min(category.category, name);
        category.value += rows.value(r, 2).toDouble();
    }
    std::vector<CategoryStock> stock;
    for (auto& [lower, category] : byName)
        stock.push_back(std::move(category));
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
