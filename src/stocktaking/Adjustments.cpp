/*
 * Builds and runs the list of stock adjustment records and sums up the records it returned. The
 * kind of an AdjustmentQuery picks both the where clause and the values bound to it, so the two
 * switches have to agree on the number and order of the placeholders. The totals are taken from
 * the fetched records by column position, without a second query, so they cover just what is
 * listed.
 */
#include "Adjustments.h"

#include <cmath>

namespace {

const QString columns = QStringLiteral(
    "select TID as ID, tRiqi as 日期, tShijian as 时间, tPID as 盘点号, tNo as 货品编号, tName as 货品名称, "
    "tYingyou as 盘点时应有, tShipan as 实盘数量, tBiandong as 期间进销, tQian as 调整前库存, tHou as 调整后库存, "
    "tChayi as 调整数量, tRukujia as 成本价, tChayi * tRukujia as 调整金额, tCaozuoyuan as 操作员, tYuanyin as 原因 "
    "from kucuntiaozheng");

// Counted from 0 in the select above: TID is 0 and tChayi * tRukujia is 13. A column added or
// removed before it shifts this number.
constexpr int valueColumn = 13; // 调整金额

QString where(AdjustmentQuery::Kind kind)
{
    switch (kind) {
    case AdjustmentQuery::Kind::Day:
        return QStringLiteral(" where tRiqi = ? order by TID");
    case AdjustmentQuery::Kind::Range:
        return QStringLiteral(" where tRiqi between ? and ? order by tRiqi, TID");
    case AdjustmentQuery::Kind::Goods:
        return QStringLiteral(" where tNo = ? order by TID");
    case AdjustmentQuery::Kind::Count:
        return QStringLiteral(" where tPID = ? order by tNo");
    case AdjustmentQuery::Kind::All:
        break;
    }
    return QStringLiteral(" order by TID");
}

} // namespace

QString AdjustmentQuery::sql() const
{
    return columns + where(kind);
}

Params AdjustmentQuery::params() const
{
    switch (kind) {
    case Kind::Day:
        return {from};
    case Kind::Range:
        return {from, to};
    case Kind::Goods:
        return {goodsNo};
    case Kind::Count:
        return {count};
    case Kind::All:
        break;
    }
    return {};
}

Query RunAdjustmentQuery(const Database& db, const AdjustmentQuery& query)
{
    return db.prepare(query.sql(), query.params());
}

ResultSet BookedCounts(const Database& db)
{
    return db.query(QStringLiteral("select PID, pJzRiqi, pFanwei from pandian where pZhuangtai = 1 order by PID desc"));
}

AdjustmentTotals TotalsOfAdjustments(const ResultSet& records)
{
    AdjustmentTotals totals;
    totals.records = records.recordCount();
    for (int r = 0; r < records.recordCount(); ++r) {
        // Amounts of 12 and -5 give gained 12 and lost 5; a null amount reads as 0 and adds
        // nothing.
        const double value = records.value(r, valueColumn).toDouble();
        (value > 0 ? totals.gained : totals.lost) += std::abs(value);
    }
    return totals;
}
