/*
 * Turns a SalesQuery into SQL and its bound dates, runs it, deletes single sales and totals a
 * list. sql() and params() both branch on the kind, so the question marks of the one must match
 * the dates of the other in number and order. Totals add the profits as rounded by ShownNumber,
 * not the stored doubles.
 */
#include "SalesRecords.h"

#include "Columns.h"
#include "ShortestDecimal.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Stored dates are ISO days, so a day matches by equality and a range by comparison,
// both on the date index.
QString salesWhere(SalesQuery::Kind kind)
{
    switch (kind) {
    case SalesQuery::Kind::Day:
        return QStringLiteral(" where xshijian = ? order by xNo");
    case SalesQuery::Kind::Refresh:
        return QStringLiteral(" where xshijian = ? order by XID");
    case SalesQuery::Kind::Range:
        return QStringLiteral(" where xshijian between ? and ? order by xshijian");
    case SalesQuery::Kind::All:
        return QStringLiteral(" order by xNo");
    case SalesQuery::Kind::Opening:
        break;
    }
    return QStringLiteral(" order by XID");
}

// Counted from 0: a column added or removed before it in SalesGridColumns shifts this index.
constexpr int profitColumn = 9; // 所得利润 in SalesGridColumns

} // namespace

QString SalesQuery::sql() const
{
    return QStringLiteral("select ") + SalesGridColumns + QStringLiteral(" from xiaoshoujilu") + salesWhere(kind);
}

Params SalesQuery::params() const
{
    switch (kind) {
    case Kind::Day:
    case Kind::Refresh:
        return {from};
    case Kind::Range:
        return {from, to};
    default:
        return {};
    }
}

Query RunSalesQuery(const Database& db, const SalesQuery& query)
{
    return db.prepare(query.sql(), query.params());
}

int DeleteSale(Database& db, qint64 xid)
{
    return db.exec(QStringLiteral("delete from xiaoshoujilu where XID = ?"), {xid});
}

double ShownNumber(double value)
{
    if (ShortestDecimal(value).digits <= 15)
        return value;
    char buf[32];
    // One digit before the point and 14 after make 15: 0.1 + 0.2 is 0.30000000000000004, with 17
    // digits, and comes back as 0.3.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    return std::strtod(buf, nullptr);
}

SalesTotals TotalsOf(const ResultSet& sales)
{
    SalesTotals totals;
    totals.records = sales.recordCount();
    for (int r = 0; r < sales.recordCount(); ++r) {
        const QVariant& profit = sales.value(r, profitColumn);
        if (!profit.isNull())
            totals.profit += ShownNumber(profit.toDouble());
    }
    return totals;
}
