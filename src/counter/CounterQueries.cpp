/*
 * Runs the counter's read-only queries on goods, tickets, ticket lines and returns. The list
 * functions hand back a prepared Query whose aliases serve as column headings, while the look-ups
 * run at once and copy their rows into plain structs. Both single-ticket look-ups share one select
 * text and one row reader, so they differ only in their condition.
 */
#include "CounterQueries.h"

namespace {

const QString ticketColumns = QStringLiteral(
    "PID as ID, pNo as 小票号, pshijian as 日期, pShike as 时间, pCaozuoyuan as 收银员, pFukuan as 付款方式, "
    "pHeji as 合计, pZhekou as 整单优惠, pYingshou as 应收, pShishou as 实收, pZhaoling as 找零");

// Ends in an open "where " for the caller's condition. ticketOf reads these columns by position,
// so a change of order here needs the same change there.
const QString storedTicket = QStringLiteral(
    "select PID, pNo, pshijian, pShike, pCaozuoyuan, pFukuan, pHeji, pZhekou, pYingshou, pShishou, pZhaoling "
    "from xiaopiao where ");

std::optional<StoredTicket> ticketOf(const ResultSet& rs)
{
    if (rs.isEmpty())
        return std::nullopt;
    // Amounts are stored as decimal numbers and become whole fen here; a null amount reads as 0.
    const auto fen = [&](int field) { return ToFen(rs.value(0, field).toDouble()); };
    return StoredTicket{rs.value(0, 0).toLongLong(), rs.text(0, 1), rs.value(0, 2).toDate(), rs.text(0, 3),
                        rs.text(0, 4), rs.text(0, 5), fen(6), fen(7), fen(8), fen(9), fen(10)};
}

} // namespace

std::optional<ScannedGoods> ScanGoods(const Database& db, const QString& number)
{
    // The left join keeps goods that have no retail price, with lJia null. The subquery takes the
    // row with the highest XID, that is the latest one entered, whatever its date.
    const ResultSet rs = db.query(
        QStringLiteral("select h.ID, h.hNo, h.hName, h.hGuige, h.hNum, l.lJia, "
                       "(select x.xXiaojia from xiaoshoujilu x where x.xNo = h.hNo order by x.XID desc limit 1) "
                       "from Huopin h left join lingshoujia l on l.lNo = h.hNo where h.hNo = ?"),
        {number});
    if (rs.isEmpty())
        return std::nullopt;
    ScannedGoods g{rs.value(0, 0).toLongLong(), rs.text(0, 1), rs.text(0, 2), rs.text(0, 3),
                   rs.value(0, 4).toDouble(), std::nullopt};
    // Field 5 is the retail price and field 6 the last sale price; the first that is not null
    // wins. A retail price of 0 is therefore kept, while a null one with a last sale at 12.5 gives
    // 12.5.
    for (int field : {5, 6})
        if (!rs.value(0, field).isNull()) {
            g.price = rs.value(0, field).toDouble();
            break;
        }
    return g;
}

Query TicketsOfDays(const Database& db, QDate from, QDate to)
{
    return db.prepare(QStringLiteral("select ") + ticketColumns
                          + QStringLiteral(" from xiaopiao where pshijian between ? and ? order by PID"),
                      {from, to});
}

Query TicketsByNumber(const Database& db, const QString& text)
{
    // An empty text makes the pattern '%%', which matches every ticket that has a number.
    return db.prepare(QStringLiteral("select ") + ticketColumns + QStringLiteral(" from xiaopiao where pNo like ? order by PID"),
                      {QStringLiteral("%") + text + QStringLiteral("%")});
}

Query TicketLines(const Database& db, qint64 ticket)
{
    // The returns are added up per line before the join, so a line returned in two parts, 2 and
    // then 1, still appears once with a total of 3. A line without returns gets a null total and
    // an empty remark. The deleted sales row is tested first and hides a returned quantity.
    return db.prepare(QStringLiteral("select phNo as 货品编号, phName as 货品名称, phGuige as 货品规格, phDanjia as 单价, "
                                     "phNum as 数量, phZhekou as 折扣, phJine as 金额, "
                                     "case when phXID is null then '销售记录已删除' "
                                     "when r.back > 0 then '已退 ' || numtext(r.back) else '' end as 备注 "
                                     "from xiaopiaohang left join (select thPHID, total(thNum) as back from tuihuohang "
                                     "group by thPHID) r on r.thPHID = PHID where phPID = ? order by PHID"),
                      {ticket});
}

std::optional<StoredTicket> TicketById(const Database& db, qint64 id)
{
    return ticketOf(db.query(storedTicket + QStringLiteral("PID = ?"), {id}));
}

std::vector<TicketReturn> ReturnsOfTicket(const Database& db, qint64 ticket)
{
    // The "in" subquery lists a return once even when it takes back several lines of this ticket.
    // Without an exchange the left join leaves pNo null, which text() turns into an empty string.
    const ResultSet rs = db.query(
        QStringLiteral("select t.tNo, t.tYingtui, p.pNo from tuihuo t left join xiaopiao p on p.PID = t.tHuanPID "
                       "where t.TID in (select th.thTID from tuihuohang th "
                       "join xiaopiaohang h on h.PHID = th.thPHID where h.phPID = ?) order by t.TID"),
        {ticket});
    std::vector<TicketReturn> out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out.push_back({rs.text(r, 0), ToFen(rs.value(r, 1).toDouble()), rs.text(r, 2)});
    return out;
}

std::optional<StoredTicket> TicketByNumber(const Database& db, const QString& number)
{
    return ticketOf(db.query(storedTicket + QStringLiteral("pNo = ?"), {number}));
}
