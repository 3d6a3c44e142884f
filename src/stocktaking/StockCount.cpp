/*
 * Takes a count of the shelves from its start to its booking. StartCount copies the stock of the
 * goods in scope into pandianhang and notes the latest adjustment in pTiaozheng; ScanGoods and
 * SetCounted then fill in phShipan through enter, one transaction per entry. BookCount closes the
 * count, works out with bookedFigures what moved since the start, writes the adjustment records
 * and sets the stock from them. The state pZhuangtai guards this: 0 is open, 1 booked, 2
 * abandoned, and entering, booking and abandoning go through only from 0.
 */
#include "StockCount.h"

#include "StockBooking.h"
#include "Transaction.h"

#include <cmath>

namespace {

const QString timeForm = QStringLiteral("HH:mm:ss");

// Starting and booking counts take this lock first, so that the adjustments a count's
// start sees and the stock it copies are of one moment. A data file's write lock holds it
// already.
void lockCounting(Database& db)
{
    db.queryForUpdate(QStringLiteral("select ID from pandiansuo where ID = 1"));
}

// The left join keeps a line whose goods was deleted from the catalogue; its name, price and value
// are null then, and 已删除 is tested first so that it wins over the other outcomes. The text ends
// inside its where clause, so a caller can append a further condition or an order.
const QString lineColumns = QStringLiteral(
    "select l.PHID as ID, l.phNo as 货品编号, h.hName as 货品名称, h.hGuige as 货品规格, l.phYingyou as 应有数量, "
    "l.phShipan as 实盘数量, l.phShipan - l.phYingyou as 差异数量, (l.phShipan - l.phYingyou) * h.hRukujia as 差异金额, "
    "h.hRukujia as 成本价, case when h.ID is null then '已删除' when l.phShipan is null then '未盘' "
    "when l.phShipan > l.phYingyou then '盘盈' when l.phShipan < l.phYingyou then '盘亏' else '相符' end as 结果 "
    "from pandianhang l left join Huopin h on h.hNo = l.phNo where l.PID = ?");

// Nothing when the goods is not in the count. An empty counted means not counted yet, which is not
// the same as counted as 0. The price of a deleted goods is null and reads as 0.
std::optional<LineFigures> lineFigures(const Database& db, qint64 count, const QString& goodsNo)
{
    const ResultSet r = db.query(QStringLiteral("select l.phYingyou, l.phShipan, h.hRukujia from pandianhang l "
                                                "left join Huopin h on h.hNo = l.phNo where l.PID = ? and l.phNo = ?"),
                                 {count, goodsNo});
    if (r.isEmpty())
        return std::nullopt;
    LineFigures f{r.value(0, 0).toDouble(), std::nullopt, r.value(0, 2).toDouble()};
    if (!r.value(0, 1).isNull())
        f.counted = r.value(0, 1).toDouble();
    return f;
}

bool isOpen(const Database& db, qint64 count)
{
    return !db.query(QStringLiteral("select PID from pandian where PID = ? and pZhuangtai = 0"), {count}).isEmpty();
}

// Asked only after an entry changed nothing. The order of the tests matters when several reasons
// hold: a closed count is reported before an unknown number, and what remains is goods in the
// catalogue but outside this count.
EntryOutcome whyNotEntered(const Database& db, qint64 count, const QString& goodsNo)
{
    if (!isOpen(db, count))
        return EntryOutcome::CountClosed;
    if (db.query(QStringLiteral("select ID from Huopin where hNo = ?"), {goodsNo}).isEmpty())
        return EntryOutcome::UnknownGoods;
    return EntryOutcome::NotInCount;
}

// One entry in its own transaction: the line before, the change, the line after.
CountEntry enter(Database& db, qint64 count, const QString& goodsNo, const QString& newCount, const Params& value)
{
    Transaction tx(db);
    CountEntry entry;
    const std::optional<LineFigures> before = lineFigures(db, count, goodsNo);
    // newCount is SQL text put into the update, and value holds what it binds, ahead of the two
    // keys because its placeholder comes first. The update runs only if the line was found, so
    // before holds a value whenever changed is not 0.
    const int changed = before && isOpen(db, count)
                            ? db.exec(QStringLiteral("update pandianhang set phShipan = %1 where PID = ? and phNo = ?")
                                          .arg(newCount),
                                      value + Params{count, goodsNo})
                            : 0;
    if (changed == 0) {
        entry.outcome = whyNotEntered(db, count, goodsNo);
        return entry;
    }
    entry.before = *before;
    // Read back before the commit, so after and line show what this very entry stored. With before
    // and after, CountTotals::replace can correct running totals without summing the whole count
    // again.
    entry.after = *lineFigures(db, count, goodsNo);
    entry.line = CountLine(db, count, goodsNo);
    tx.commit();
    return entry;
}

// Which lines a booking takes: the counted ones, and the others too when they count as 0.
const QString bookedLines = QStringLiteral("(l.phShipan is not null or ? = 1)");

// Each booked goods' stock now, what moved since the count started (other counts'
// adjustments aside) and the stock it is to have: counted + moved, never below 0.
const QString bookedFigures = QStringLiteral(
    "select b.*, case when b.shipan + b.biandong < 0 then 0 else b.shipan + b.biandong end as hou from ("
    "select p.PID, p.pJzRiqi, p.pJzShijian, p.pJizhangren, p.pYuanyin, l.phNo, h.hName, h.hRukujia, l.phYingyou, "
    "coalesce(l.phShipan, 0) as shipan, coalesce(h.hNum, 0) as qian, coalesce(h.hNum, 0) - l.phYingyou - "
    "(select total(t.tChayi) from kucuntiaozheng t where t.tNo = l.phNo and t.TID > p.pTiaozheng) as biandong "
    "from pandian p join pandianhang l on l.PID = p.PID join Huopin h on h.hNo = l.phNo "
    "where p.PID = ? and %1) b").arg(bookedLines);

QStringList numbers(const ResultSet& r)
{
    QStringList out;
    for (int i = 0; i < r.recordCount(); ++i)
        out << r.value(i, 0).toString();
    return out;
}

// For a count that the update in bookOnce did not match: it has no row, is booked, or else is
// taken as abandoned.
CountBooking::Outcome whyNotBooked(const Database& db, qint64 count)
{
    const ResultSet r = db.query(QStringLiteral("select pZhuangtai from pandian where PID = ?"), {count});
    if (r.isEmpty())
        return CountBooking::Outcome::Gone;
    return r.value(0, 0).toInt() == 1 ? CountBooking::Outcome::AlreadyBooked : CountBooking::Outcome::Abandoned;
}

// The order of the two statements matters: the records are made from the stock before the booking,
// and the update then reads the new stock out of those records. zero is 1 when lines not counted
// are booked as 0, else 0.
void writeAdjustments(Database& db, qint64 count, int zero)
{
    // Expected 10, counted 8, stock now 7: 3 went out meanwhile, so the goods is to have 8 - 3 = 5
    // and the record shows 7 to 5, a change of -2. Had another count adjusted it by +1 since the
    // start, the stock would be 8, and 8 - 10 - 1 still gives -3 moved. Goods already at the right
    // stock get no record.
    db.exec(QStringLiteral("insert into kucuntiaozheng (tPID, tRiqi, tShijian, tNo, tName, tYingyou, tShipan, tBiandong, "
                           "tQian, tHou, tChayi, tRukujia, tCaozuoyuan, tYuanyin) "
                           "select m.PID, m.pJzRiqi, m.pJzShijian, m.phNo, m.hName, m.phYingyou, m.shipan, m.biandong, "
                           "m.qian, m.hou, m.hou - m.qian, m.hRukujia, m.pJizhangren, m.pYuanyin from (%1) m "
                           "where m.hou <> m.qian order by m.phNo")
                .arg(bookedFigures),
            {count, zero});
    // Every goods booked, changed or not, gets its stock value at the catalogue price.
    const QString booked = QStringLiteral("(select t.tHou from kucuntiaozheng t where t.tPID = ? and t.tNo = Huopin.hNo)");
    // Goods without a record give a null subquery and keep their hNum. The booked stock is looked
    // up a second time for jiecun because hNum on the right-hand side still has its value from
    // before the update.
    db.exec(QStringLiteral("update Huopin set hNum = coalesce(%1, hNum), jiecun = hRukujia * coalesce(%1, hNum, 0) "
                           "where hNo in (select l.phNo from pandianhang l where l.PID = ? and %2)")
                .arg(booked, bookedLines),
            {count, count, count, zero});
}

// Must follow writeAdjustments in the same transaction, as the sums come from the records it
// wrote. Goods that moved but needed no adjustment are therefore not in moved: 10 expected, 10
// counted and 3 sold since leave the stock at 7 and no record.
void readOutcome(const Database& db, qint64 count, int zero, CountBooking& b)
{
    const ResultSet sums = db.query(
        QStringLiteral("select count(*), total(case when tChayi > 0 then tChayi * tRukujia else 0 end), "
                       "total(case when tChayi < 0 then -tChayi * tRukujia else 0 end), "
                       "total(case when tBiandong <> 0 then 1 else 0 end) from kucuntiaozheng where tPID = ?"),
        {count});
    b.adjusted = sums.value(0, 0).toLongLong();
    b.gained = sums.value(0, 1).toDouble();
    b.lost = sums.value(0, 2).toDouble();
    b.moved = qint64(sums.value(0, 3).toDouble());
    // The list stops at 20 numbers, while moved above counts them all.
    b.movedGoods = numbers(db.query(
        QStringLiteral("select tNo from kucuntiaozheng where tPID = ? and tBiandong <> 0 order by tNo limit 20"), {count}));
    // bookedFigures joins the catalogue and so drops deleted goods without a word; they are found
    // here from the count's own lines.
    b.goneGoods = numbers(db.query(QStringLiteral("select l.phNo from pandianhang l where l.PID = ? and %1 and not exists "
                                                  "(select 1 from Huopin h where h.hNo = l.phNo) order by l.phNo limit 20")
                                       .arg(bookedLines),
                                   {count, zero}));
}

// One attempt at the booking, which BookCount hands to RunBooking. Transaction and result are made
// anew in each call, so a repeated attempt carries nothing over.
CountBooking bookOnce(Database& db, qint64 count, const BookingRequest& request)
{
    Transaction tx(db);
    lockCounting(db);
    CountBooking b;
    // Comes before the other writes: the test for state 0 keeps a count from being booked twice,
    // and writeAdjustments copies date, time, operator and reason from the columns filled here.
    const int changed = db.exec(QStringLiteral("update pandian set pZhuangtai = 1, pJzRiqi = ?, pJzShijian = ?, "
                                               "pJizhangren = ?, pYuanyin = ? where PID = ? and pZhuangtai = 0"),
                                {request.now.date(), request.now.time().toString(timeForm), request.operatorName,
                                 request.reason, count});
    if (changed == 0) {
        b.outcome = whyNotBooked(db, count);
        return b;
    }
    const int zero = request.uncountedAsZero ? 1 : 0;
    // In goods-number order, as every booking on several goods locks them.
    db.queryForUpdate(QStringLiteral("select ID from Huopin where hNo in (select l.phNo from pandianhang l "
                                     "where l.PID = ? and %1) order by hNo")
                          .arg(bookedLines),
                      {count, zero});
    writeAdjustments(db, count, zero);
    readOutcome(db, count, zero, b);
    tx.commit();
    return b;
}

} // namespace

QString ScopeText(CountScope scope, const QString& value)
{
    switch (scope) {
    case CountScope::Category:
        return QStringLiteral("类别: ") + value;
    case CountScope::Brand:
        return QStringLiteral("品牌: ") + value;
    case CountScope::All:
        break;
    }
    return QStringLiteral("全部货品");
}

std::optional<qint64> StartCount(Database& db, CountScope scope, const QString& value, const QString& operatorName,
                                 const QDateTime& now)
{
    Transaction tx(db);
    lockCounting(db);
    // pTiaozheng is the highest adjustment number at the start, or 0 when there is none.
    // bookedFigures takes adjustments above it as the work of other counts and not as movement.
    // The state is not given here and comes from the column's default.
    db.exec(QStringLiteral("insert into pandian (pRiqi, pShike, pFanwei, pCaozuoyuan, pTiaozheng) values "
                           "(?, ?, ?, ?, (select coalesce(max(TID), 0) from kucuntiaozheng))"),
            {now.date(), now.time().toString(timeForm), ScopeText(scope, value), operatorName});
    // Read before the lines are inserted, since those inserts can change the last id.
    const qint64 count = db.lastInsertId();
    // A null stock is copied as 0, just as bookedFigures reads it later, so it does not show up as
    // movement. phShipan is left out and marks the line as not counted.
    const QString copy = QStringLiteral("insert into pandianhang (PID, phNo, phYingyou) "
                                        "select cast(? as integer), hNo, coalesce(hNum, 0) from Huopin");
    int lines = 0;
    switch (scope) {
    case CountScope::All:
        lines = db.exec(copy, {count});
        break;
    case CountScope::Category:
        lines = db.exec(copy + QStringLiteral(" where hLeibie = ?"), {count, value});
        break;
    case CountScope::Brand:
        lines = db.exec(copy + QStringLiteral(" where hPinpai = ?"), {count, value});
        break;
    }
    // The row in pandian is already inserted at this point; leaving without the commit is what
    // keeps an empty count from being stored.
    if (lines == 0)
        return std::nullopt;
    tx.commit();
    return count;
}

ResultSet OpenCounts(const Database& db)
{
    return db.query(QStringLiteral("select PID, pRiqi, pShike, pFanwei, pCaozuoyuan from pandian "
                                   "where pZhuangtai = 0 order by PID desc"));
}

QString CountCaption(const ResultSet& counts, int r)
{
    // One arg call with all five texts fills the markers in a single pass, so a %1 inside a scope
    // or operator name stays plain text.
    return QStringLiteral("盘点 %1 (%2 %3, %4, %5)")
        .arg(counts.text(r, QStringLiteral("PID")), counts.value(r, QStringLiteral("pRiqi")).toDate().toString(Qt::ISODate),
             counts.text(r, QStringLiteral("pShike")), counts.text(r, QStringLiteral("pFanwei")),
             counts.text(r, QStringLiteral("pCaozuoyuan")));
}

Query CountLines(const Database& db, qint64 count)
{
    return db.prepare(lineColumns + QStringLiteral(" order by l.phNo"), {count});
}

ResultSet CountLine(const Database& db, qint64 count, const QString& goodsNo)
{
    return db.query(lineColumns + QStringLiteral(" and l.phNo = ?"), {count, goodsNo});
}

// A sign of -1 takes a line out again. At price 3 and expected 10, replacing counted 8 by 11 takes
// 6 off lost and adds 3 to gained, while lines and counted end as they were. The sum is chosen by
// the line's own value and not by sign, so a removal hits the sum the line was added to.
void CountTotals::add(const LineFigures& line, int sign)
{
    lines += sign;
    if (!line.counted)
        return;
    counted += sign;
    const double value = (*line.counted - line.expected) * line.price;
    (value > 0 ? gained : lost) += sign * std::abs(value);
}

CountTotals TotalsOfCount(const Database& db, qint64 count)
{
    // Has to follow the same rules as CountTotals::add, or running totals would drift from fresh
    // ones: a line not counted gives null and falls to the 0 of the else branch, and a deleted
    // goods counts with price 0.
    const QString value = QStringLiteral("(l.phShipan - l.phYingyou) * coalesce(h.hRukujia, 0)");
    const ResultSet r = db.query(
        QStringLiteral("select count(*), count(l.phShipan), total(case when %1 > 0 then %1 else 0 end), "
                       "total(case when %1 < 0 then -(%1) else 0 end) from pandianhang l "
                       "left join Huopin h on h.hNo = l.phNo where l.PID = ?")
            .arg(value),
        {count});
    return {r.value(0, 0).toLongLong(), r.value(0, 1).toLongLong(), r.value(0, 2).toDouble(), r.value(0, 3).toDouble()};
}

CountEntry ScanGoods(Database& db, qint64 count, const QString& goodsNo)
{
    // A line not counted yet becomes 1, and one at 4 becomes 5. The sum is done inside the update,
    // so it starts from the stored quantity and not from one read earlier.
    return enter(db, count, goodsNo, QStringLiteral("coalesce(phShipan, 0) + 1"), {});
}

CountEntry SetCounted(Database& db, qint64 count, const QString& goodsNo, double quantity)
{
    return enter(db, count, goodsNo, QStringLiteral("?"), {quantity});
}

QStringList MovedGoods(const Database& db, qint64 count, bool uncountedAsZero, int most)
{
    // Uses the figures of the booking itself but takes no lock, so stock may still move before
    // BookCount runs. Unlike CountBooking::movedGoods, it also lists goods that moved but need no
    // adjustment.
    return numbers(db.query(QStringLiteral("select m.phNo from (%1) m where m.biandong <> 0 order by m.phNo limit %2")
                                .arg(bookedFigures)
                                .arg(most),
                            {count, uncountedAsZero ? 1 : 0}));
}

CountBooking BookCount(Database& db, qint64 count, const BookingRequest& request)
{
    // Both messages can say that nothing was changed because bookOnce commits only as its last
    // step.
    return RunBooking([&] { return bookOnce(db, count, request); },
                      {[&] { return QStringLiteral("其他收银台正在为这些货品记账, 请稍后再试。盘点 %1 没有记账, 什么都没有改动。").arg(count); },
                       [&](int attempts) {
                           return QStringLiteral("其他收银台正在同时记账, 盘点 %1 试了 %2 次仍未成功记账, 什么都没有改动。请再试一次。")
                               .arg(count)
                               .arg(attempts);
                       }});
}

bool AbandonCount(Database& db, qint64 count)
{
    Transaction tx(db);
    lockCounting(db);
    // Booking tests for state 0 as well, so whichever of the two changes it first wins and the
    // other finds no row. The row itself stays with state 2, which lets a later BookCount answer
    // Abandoned and not Gone; only the lines are deleted.
    if (db.exec(QStringLiteral("update pandian set pZhuangtai = 2 where PID = ? and pZhuangtai = 0"), {count}) == 0)
        return false;
    db.exec(QStringLiteral("delete from pandianhang where PID = ?"), {count});
    tx.commit();
    return true;
}
