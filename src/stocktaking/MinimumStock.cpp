/*
 * Keeps a minimum per goods number in zuidikucun, together with the flag zDi, worked out whenever
 * the minimum is set. The low stock count and list select by that flag and do not compare stock
 * with minimum again, so they are only as current as zDi is.
 */
#include "MinimumStock.h"

namespace {

// 1 when the goods is in the catalogue at or below minimum, else 0.
const QString lowNow = QStringLiteral("(select count(*) from Huopin h where h.hNo = ? and h.hNum <= ?)");

} // namespace

void SetMinimumStock(Database& db, const QString& goodsNo, double minimum)
{
    // The values follow the placeholders: new minimum, then number and minimum for the subquery,
    // then number for the where. When no row was updated the goods had no minimum yet and gets a
    // row.
    if (db.exec(QStringLiteral("update zuidikucun set zZuidi = ?, zDi = %1 where zNo = ?").arg(lowNow),
                {minimum, goodsNo, minimum, goodsNo})
        == 0)
        db.exec(QStringLiteral("insert into zuidikucun (zNo, zZuidi, zDi) values (?, ?, %1)").arg(lowNow),
                {goodsNo, minimum, goodsNo, minimum});
}

bool ClearMinimumStock(Database& db, const QString& goodsNo)
{
    return db.exec(QStringLiteral("delete from zuidikucun where zNo = ?"), {goodsNo}) > 0;
}

std::optional<double> MinimumStockOf(const Database& db, const QString& goodsNo)
{
    const ResultSet r = db.query(QStringLiteral("select zZuidi from zuidikucun where zNo = ?"), {goodsNo});
    if (r.isEmpty())
        return std::nullopt;
    return r.value(0, 0).toDouble();
}

qint64 LowStockCount(const Database& db)
{
    return db.query(QStringLiteral("select count(*) from zuidikucun where zDi = 1")).value(0, 0).toLongLong();
}

Query LowStockList(const Database& db, const QDate& today)
{
    // Today counts as one of the 30 days: on 30 January the bound is 1 January.
    return db.prepare(
        QStringLiteral("select h.ID as HID, h.hNo as 货品编号, h.hName as 货品名称, h.hGuige as 货品规格, "
                       "h.hLeibie as 货品类别, h.hNum as 现有库存, z.zZuidi as 最低库存, "
                       "(select total(x.xNum) from xiaoshoujilu x where x.xNo = h.hNo and x.xshijian >= ?) as 近30天销量 "
                       "from zuidikucun z join Huopin h on h.hNo = z.zNo where z.zDi = 1 order by h.hNo"),
        {today.addDays(-29)});
}
