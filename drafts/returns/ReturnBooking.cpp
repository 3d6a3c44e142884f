/*
 * Books the return of sold goods, alone or as an exchange, and finds the sales lines a return can
 * be made from. The lookups and the locked re-read of a sale share one select and linesOf, so they
 * agree on what was paid and what already came back. BookReturn makes a fresh ReturnBooking for
 * each attempt, whose run takes its locks, then writes the negative sales, the exchange's ticket
 * and last the return with its lines, in one transaction. The steps pass on goods_, sales_ and
 * booked_, so their order is fixed.
 */
#include "ReturnBooking.h"

#include "Database.h"
#include "GoodsQueries.h"
#include "SaleBooking.h"
#include "Transaction.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// A sales row with its ticket's line (when it has one) and what came back of it so far.
const QString soldLines = QStringLiteral(
    "select x.XID, h.PHID, x.xNo, x.xName, x.xNum, x.xXiaojia, h.phJine, "
    "(select total(t.thNum) from tuihuohang t where t.thYuanXID = x.XID) "
    "from xiaoshoujilu x left join xiaopiaohang h on h.phXID = x.XID ");

std::vector<SoldLine> linesOf(const ResultSet& rs)
{
    std::vector<SoldLine> out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        // Columns are read by position in soldLines. A sale without a ticket line has a null PHID,
        // which becomes 0, and total() gives 0 rather than null when nothing came back yet.
        SoldLine l{rs.value(r, 0).toLongLong(), rs.value(r, 1).toLongLong(), rs.text(r, 2), rs.text(r, 3),
                   rs.value(r, 4).toDouble(), rs.value(r, 7).toDouble(), rs.value(r, 5).toDouble(), 0};
        // Without a ticket line the price times the quantity stands in for the amount paid: 2 sold
        // at 12.5 yuan make 2500 fen.
        l.paid = rs.value(r, 6).isNull() ? ToFen(l.salePrice * l.sold) : ToFen(rs.value(r, 6).toDouble());
        out.push_back(l);
    }
    return out;
}

// What a returned line needs of its sale beyond the SoldLine: the rest of the sales row.
struct Sale {
    SoldLine line;
    QString category;
    QString unit;
    double costPrice = 0;
};

std::optional<Sale> lockSale(Database& db, qint64 xid)
{
    // Locked first and read afterwards, so the returned quantity can't be changed by another till
    // between the check and the booking.
    if (db.queryForUpdate(QStringLiteral("select XID from xiaoshoujilu where XID = ?"), {xid}).isEmpty())
        return std::nullopt;
    const std::vector<SoldLine> line = linesOf(db.query(soldLines + QStringLiteral("where x.XID = ?"), {xid}));
    const ResultSet rest = db.query(QStringLiteral("select xLeibie, xDanwei, xRukujia from xiaoshoujilu where XID = ?"), {xid});
    return Sale{line.at(0), rest.text(0, 0), rest.text(0, 1), rest.value(0, 2).toDouble()};
}

QString returnNumber(Database& db, const QDate& day, int* nth)
{
    // The row is read only for its lock, its value is dropped: two returns at once must queue
    // here, or both could see the same max. On a day without returns max is null, read as 0, and
    // the first number is 1.
    db.queryForUpdate(QStringLiteral("select zuihou from xiaopiaohao where ID = 1"));
    *nth = db.query(QStringLiteral("select max(tXuhao) from tuihuo where tshijian = ?"), {day}).value(0, 0).toInt() + 1;
    return QStringLiteral("T") + TicketNumber(day, *nth);
}

// sale points into sales_, which stays valid because lockSales has finished filling the map before
// the first Booked is made.
struct Booked {
    qint64 xid = 0;
    const Sale* sale = nullptr;
    double quantity = 0;
    Fen refund = 0;
    bool moneyOnly = false;
};

// Good for one run: figures and booked lines pile up in the members, and r_ is only a reference to
// the caller's request.
class ReturnBooking {
public:
    ReturnBooking(Database& db, const ReturnRequest& r) : db_(db), r_(r) {}

    ReturnOutcome run()
    {
        Transaction tx(db_);
        // The first step to return false ends the chain; leaving without commit drops what earlier
        // steps wrote. booked is set only after the commit.
        if (!lockGoods() || !lockSales() || !writeReturns() || !writeNewLines())
            return out_;
        writeReturn();
        tx.commit();
        out_.booked = true;
        return out_;
    }

private:
    bool refuse(const QString& why)
    {
        out_.refusal = why;
        return false;
    }

    // Every goods of the return and of its new lines, in goods number order.
    bool lockGoods()
    {
        // Ignoring case, the set holds a goods once even if the sale and the new line spell its
        // number differently. The fixed order keeps two bookings from each waiting for a goods the
        // other has locked.
        std::set<QString, bool (*)(const QString&, const QString&)> numbers(
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        for (const ReturnEntry& e : r_.lines) {
            const ResultSet no = db_.query(QStringLiteral("select xNo from xiaoshoujilu where XID = ?"), {e.salesRow});
            if (no.isEmpty())
                return refuse(QStringLiteral("这一笔销售记录已在销售记录中删除, 不能退货。"));
            numbers.insert(no.text(0, 0));
        }
        for (const TicketLine& l : r_.newLines.lines())
            numbers.insert(l.goods.number);
        for (const QString& no : numbers)
            goods_[no.toCaseFolded()] = LockGoodsByNumber(db_, no);
        return true;
    }

    bool lockSales()
    {
        std::vector<qint64> xids;
        for (const ReturnEntry& e : r_.lines)
            xids.push_back(e.salesRow);
        // Sorted for the same reason as the goods: returns that share sales rows lock them in one
        // order.
        std::sort(xids.begin(), xids.end());
        for (qint64 xid : xids) {
            const std::optional<Sale> sale = lockSale(db_, xid);
            if (!sale)
                return refuse(QStringLiteral("这一笔销售记录已在销售记录中删除, 不能退货。"));
            sales_[xid] = *sale;
        }
        return true;
    }

    bool writeReturns()
    {
        std::map<qint64, double> asked; // the same line twice in one request counts once, added up
        for (const ReturnEntry& e : r_.lines) {
            // Tested per entry, before adding up, so a negative quantity can't offset another.
            // Written as a negation, it refuses NaN too.
            if (!(e.quantity > 0))
                return refuse(QStringLiteral("退货数量必须大于 0!"));
            asked[e.salesRow] += e.quantity;
        }
        for (const auto& [xid, quantity] : asked) {
            const Sale& s = sales_.at(xid);
            // The sum is what counts: entries of 2 and 1 for a sale with 2 returnable each pass
            // alone, but 3 is refused.
            if (quantity > s.line.returnable())
                return refuse(QStringLiteral("退货数量超过可退数量!\n货品编号: %1, 可退 %2")
                                  .arg(s.line.goodsNumber, StoredNumber(s.line.returnable())));
            if (!writeOne(s, quantity))
                return false;
        }
        return true;
    }

    bool writeOne(const Sale& s, double quantity)
    {
        const ResultSet& goods = goods_.at(s.line.goodsNumber.toCaseFolded());
        // moneyOnly matters only when the goods is gone; one still in the catalogue goes through
        // WriteSale whatever the flag says.
        if (goods.isEmpty() && !r_.moneyOnly)
            return refuse(QStringLiteral("货品 %1 已不在货品资料中, 退回的货品无处入库, 没有退货。"
                                         "管理员可以选择只退款。").arg(s.line.goodsNumber));
        const SaleEntry entry{r_.when.date(), s.line.goodsNumber, s.line.name, s.category, s.unit,
                              StoredNumber(s.costPrice), StoredNumber(s.line.salePrice), StoredNumber(-quantity)};
        Booked b{0, &s, quantity, RefundFor(s.line, quantity), goods.isEmpty()};
        // Margin times the negative quantity: sold at 12.5, cost 8, 2 returned gives 4.5 × -2 =
        // -9.
        if (goods.isEmpty())
            b.xid = AppendSale(db_, entry, (s.line.salePrice - s.costPrice) * -quantity);
        else if (WriteSale(db_, entry, goods, nullptr, &b.xid) != BookingOutcome::Booked)
            return refuse(QStringLiteral("退货没有记账。")); // a return never lacks stock
        out_.refund += b.refund;
        booked_.push_back(b);
        return true;
    }

    bool writeNewLines()
    {
        if (r_.newLines.isEmpty())
            return true;
        const TicketFigures f = r_.newLines.figures(r_.discount);
        // Works in the transaction run has opened, so a refused ticket also drops the returned
        // lines already written.
        const TicketOutcome t = WriteTicket(db_, r_.newLines, r_.discount, {r_.payment, f.due}, r_.operatorName, r_.when);
        if (t.outcome == BookingOutcome::OverStock)
            return refuse(OverStockText(t.goodsNumber));
        if (t.outcome == BookingOutcome::UnknownGoods)
            return refuse(QStringLiteral("查无此编号!\n货品编号: %1").arg(t.goodsNumber));
        out_.newDue = f.due;
        out_.newTicket = t.ticket.number;
        newTicketId_ = t.ticket.id;
        return true;
    }

    void writeReturn()
    {
        int nth = 0;
        out_.number = returnNumber(db_, r_.when.date(), &nth);
        // Comes last because it needs the refund total and the new ticket's id. Without an
        // exchange the id is 0 and stored as null, and the difference is the refund with a minus
        // sign.
        db_.exec(QStringLiteral("insert into tuihuo (tNo, tshijian, tShike, tXuhao, tCaozuoyuan, tFukuan, tYingtui, "
                                "tHuanPID, tChae) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {out_.number, r_.when.date(), r_.when.time().toString(QStringLiteral("HH:mm:ss")), nth, r_.operatorName,
                  r_.payment, StoredNumber(ToYuan(out_.refund)),
                  newTicketId_ ? QVariant(newTicketId_) : QVariant(), StoredNumber(ToYuan(out_.difference()))});
        const qint64 tid = db_.lastInsertId();
        // thYuanXID names the original sale and thXID the negative row. thNum is stored positive:
        // soldLines adds it up by thYuanXID, which is how a later return learns what already came
        // back.
        for (const Booked& b : booked_)
            db_.exec(QStringLiteral("insert into tuihuohang (thTID, thYuanXID, thXID, thPHID, thNo, thNum, thJine, "
                                    "thJinqian) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {tid, b.sale->line.salesRow, b.xid, b.sale->line.ticketLine ? QVariant(b.sale->line.ticketLine) : QVariant(),
                      b.sale->line.goodsNumber, StoredNumber(b.quantity), StoredNumber(ToYuan(b.refund)), b.moneyOnly ? 1 : 0});
    }

    Database& db_;
    const ReturnRequest& r_;
    // Keyed by the case-folded number. An empty result is kept as well and means the goods is no
    // longer in the catalogue.
    std::map<QString, ResultSet> goods_;
    std::map<qint64, Sale> sales_;
    std::vector<Booked> booked_;
    qint64 newTicketId_ = 0;
    ReturnOutcome out_;
};

} // namespace

std::optional<std::vector<SoldLine>> SoldLinesOfTicket(const Database& db, const QString& ticketNumber, int* deletedLines)
{
    const ResultSet ticket = db.query(QStringLiteral("select PID from xiaopiao where pNo = ?"), {ticketNumber});
    if (ticket.isEmpty())
        return std::nullopt;
    const QVariant pid = ticket.value(0, 0);
    // Counted apart because the select below reaches lines through their sales row and can't see
    // these. For an unknown ticket the function has already left and deletedLines stays untouched.
    if (deletedLines)
        *deletedLines = db.query(QStringLiteral("select count(*) from xiaopiaohang where phPID = ? and phXID is null"), {pid})
                            .value(0, 0)
                            .toInt();
    return linesOf(db.query(soldLines + QStringLiteral("where h.phPID = ? order by h.PHID"), {pid}));
}

std::vector<SoldLine> SoldLinesOfDay(const Database& db, const QDate& day, const QString& goodsNumber)
{
    // Sales made on a ticket match too and come with their ticket line and its amount.
    return linesOf(db.query(soldLines + QStringLiteral("where x.xshijian = ? and x.xNo = ? and x.xNum > 0 order by x.XID"),
                            {day, goodsNumber}));
}

Fen RefundFor(const SoldLine& line, double quantity)
{
    if (!(line.sold > 0))
        return 0;
    const auto share = [&](double q) { return ToFen(ToYuan(line.paid) * q / line.sold); };
    // Differences of running shares cancel out: 3 sold and returned one by one give share(1),
    // share(2) - share(1) and share(3) - share(2), together share(3), the whole amount paid,
    // however ToFen treats fractions.
    return share(line.returned + quantity) - share(line.returned);
}

ReturnOutcome BookReturn(Database& db, const ReturnRequest& request)
{
    // New goods alone are refused here too; an exchange needs at least one returned line.
    if (request.lines.empty())
        return {false, QStringLiteral("请选择要退的货品和数量!"), {}, 0, 0, {}};
    QStringList numbers;
    for (const ReturnEntry& e : request.lines)
        numbers << QString::number(e.salesRow);
    ReturnOutcome outcome;
    RunAgainOnConflict(QStringLiteral("(退货)"), [&] {
        outcome = ReturnBooking(db, request).run();
        // The retry helper wants a BookingOutcome, so any refusal is passed as OverStock; the real
        // reason stays in outcome, which each attempt overwrites.
        return outcome.booked ? BookingOutcome::Booked : BookingOutcome::OverStock;
    });
    return outcome;
}
