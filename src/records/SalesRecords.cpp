#include "SalesRecords.h"

#include "Columns.h"

#include <charconv>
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

ResultSet RunSalesQuery(const Database& db, const SalesQuery& query)
{
    return db.query(query.sql(), query.params());
}

int DeleteSale(Database& db, qint64 xid)
{
    return db.exec(QStringLiteral("delete from xiaoshoujilu where XID = ?"), {xid});
}

double ShownNumber(double value)
{
    // A value whose shortest exact form has at most 15 digits is shown as itself; only
    // the rest (0.1 + 0.2 and the like) needs the rounding.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec == std::errc()) {
        int digits = 0;
        for (const char* p = buf; p < end && *p != 'e'; ++p)
            digits += (*p >= '0' && *p <= '9');
        if (digits <= 15)
            return value;
    }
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
