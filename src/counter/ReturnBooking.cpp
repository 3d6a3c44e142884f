/*
 * Books returned goods, with or without an exchange for new ones, and finds the sales rows that
 * can be returned. A return is written as a new sales row with a negative quantity plus a line
 * pointing back to the original row; the sum of those lines is what later limits further returns.
 * BookReturn checks the request and then runs ReturnBooking, possibly several times, each run in
 * its own transaction. Goods are locked before sales rows, and the numbering row comes last.
 */
#include "ReturnBooking.h"

#include "Database.h"
#include "Failure.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "SaleBooking.h"
#include "Transaction.h"

#include <map>
#include <set>

namespace {

// A sales row with its ticket's line and ticket (when it has them) and what came back of it
// so far.
const QString soldLines = QStringLiteral(
    "select x.XID, h.PHID, p.pNo, x.xNo, x.xName, x.xshijian, x.xNum, x.xXiaojia, h.phJine, "
    "(select total(t.thNum) from tuihuohang t where t.thYuanXID = x.XID), x.xLeibie, x.xDanwei, x.xRukujia "
    "from xiaoshoujilu x left join xiaopiaohang h on h.phXID = x.XID left join xiaopiao p on p.PID = h.phPID ");

// Reads by position, so it depends on the column order of soldLines. A sale without a ticket line
// has a null PHID, which becomes 0 and is later tested as "no line".
SoldLine lineOf(const ResultSet& rs, int r)
{
    SoldLine l{rs.value(r, 0).toLongLong(), rs.value(r, 1).toLongLong(), rs.text(r, 2), rs.text(r, 3), rs.text(r, 4),
               rs.value(r, 5).toDate(), rs.value(r, 6).toDouble(), rs.value(r, 9).toDouble(), rs.value(r, 7).toDouble(), 0};
    // The ticket line's amount counts as paid when there is one. Otherwise price times quantity
    // stands in: 2 at 12.5 yuan gives 2500 fen.
    l.paid = rs.value(r, 8).isNull() ? ToFen(l.salePrice * l.sold) : ToFen(rs.value(r, 8).toDouble());
    return l;
}

std::vector<SoldLine> linesOf(const ResultSet& rs)
{
    std::vector<SoldLine> out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out.push_back(lineOf(rs, r));
    return out;
}

// What a returned line books beyond its SoldLine: the rest of the sales row.
struct Sale {
    SoldLine line;
    QString category;
    QString unit;
    double costPrice = 0;
};

const QString goneText = QStringLiteral("这一笔销售记录已在销售记录中删除, 不能退货。");

// Ordering without letter case makes "ab1" and "AB1" one entry in the set, so that goods is locked
// once.
bool lessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

using GoodsNumbers = std::set<QString, decltype(&lessNoCase)>;

// The goods of the returned sales rows and of the new lines, in the order they are locked;
// false when a sales row is gone.
bool goodsOf(const Database& db, const ReturnRequest& r, GoodsNumbers* numbers)
{
    // On a missing sales row the set keeps the numbers gathered so far; only the result tells that
    // it is incomplete.
    for (const ReturnEntry& e : r.lines) {
        const ResultSet no = db.query(QStringLiteral("select xNo from xiaoshoujilu where XID = ?"), {e.salesRow});
        if (no.isEmpty())
            return false;
        numbers->insert(no.text(0, 0));
    }
    for (const TicketLine& l : r.newLines.lines())
        numbers->insert(l.goods.number);
    return true;
}

// One attempt at booking a request. It keeps references to the database and the request, so both
// must outlive it, and its collected state is meant for a single run().
class ReturnBooking {
public:
    ReturnBooking(Database& db, const ReturnRequest& r) : db_(db), r_(r) {}

    ReturnOutcome run()
    {
        Transaction tx(db_);
        // The steps stop at the first refusal, which skips both the return's own record and the
        // commit. By then out_.booked may already hold lines of the abandoned attempt, so a caller
        // must look at the refusal first.
        if (lockGoods() && lockSales() && writeReturns() && writeNewLines()) {
            writeReturn();
            tx.commit();
        }
        return out_;
    }

private:
    bool refuse(const QString& why)
    {
        out_.refusal = why;
        return false;
    }

    bool lockGoods()
    {
        // The comparator type is a function pointer, so it has to be passed in; a
        // default-constructed set would call a null pointer.
        GoodsNumbers numbers(lessNoCase);
        if (!goodsOf(db_, r_, &numbers))
            return refuse(goneText);
        // The set gives every booking the same order. Two returns that share goods A and B both
        // lock A first, so neither holds B while waiting for A.
        for (const QString& no : numbers)
            LockGoodsByNumber(db_, no);
        return true;
    }

    // After the goods, in key order; what came back of each is read under its lock.
    bool lockSales()
    {
        // Creates empty entries first: the map sorts them by XID and merges a row named twice, so
        // the next loop locks each row once and in a fixed order.
        for (const ReturnEntry& e : r_.lines)
            sales_[e.salesRow];
        for (auto& [xid, sale] : sales_) {
            // The row may have been deleted since goodsOf read it, so its existence is tested
            // again as it is locked. Only then are the figures read.
            if (db_.queryForUpdate(QStringLiteral("select XID from xiaoshoujilu where XID = ?"), {xid}).isEmpty())
                return refuse(goneText);
            const ResultSet rs = db_.query(soldLines + QStringLiteral("where x.XID = ?"), {xid});
            sale = Sale{lineOf(rs, 0), rs.text(0, 10), rs.text(0, 11), rs.value(0, 12).toDouble()};
            // Returns are sales rows with a negative quantity, so this keeps a return from being
            // returned itself. A null quantity reads as 0 and is refused too.
            if (!(sale.line.sold > 0))
                return refuse(QStringLiteral("这一笔是退货记录, 不是销售, 不能再退。"));
        }
        return true;
    }

    bool writeReturns()
    {
        std::map<qint64, double> asked; // the same line twice in one return counts once, added up
        for (const ReturnEntry& e : r_.lines) {
            // Written as a negated comparison so that NaN is refused along with 0 and negative
            // quantities.
            if (!(e.quantity > 0))
                return refuse(QStringLiteral("退货数量必须大于 0!"));
            asked[e.salesRow] += e.quantity;
        }
        for (const auto& [xid, quantity] : asked) {
            const Sale& s = sales_.at(xid);
            // The limit applies to the sum per sales row: two entries of 2 for the same row are
            // tested as 4, though each might fit alone.
            if (quantity > s.line.returnable())
                return refuse(QStringLiteral("退货数量超过可退数量!\n货品编号: %1, 可退: %2")
                                  .arg(s.line.goodsNumber, NumberText(s.line.returnable())));
            if (!writeOne(s, quantity))
                return false;
        }
        // Sales are held in XID order, so the lowest one names the original ticket; this stays
        // empty if that sale had no ticket.
        if (out_.booked.originalTicket.isEmpty() && !sales_.empty())
            out_.booked.originalTicket = sales_.begin()->second.line.ticketNumber;
        return true;
    }

    // Read again for every line, so two sales of one goods add up on its stock.
    bool writeOne(const Sale& s, double quantity)
    {
        const ResultSet goods = LockGoodsByNumber(db_, s.line.goodsNumber);
        if (goods.isEmpty() && !r_.moneyOnly)
            return refuse(QStringLiteral("货品 %1 已不在货品资料中, 退回的货品无处入库, 没有退货。\n"
                                         "管理员可以选择\"货品已删除时只退款\"。")
                              .arg(s.line.goodsNumber));
        // The row carries the day of the return, not of the sale, with the original prices and a
        // negated quantity: 3 returned are booked as -3.
        const SaleEntry entry{r_.when.date(), s.line.goodsNumber, s.line.name, s.category, s.unit,
                              StoredNumber(s.costPrice), StoredNumber(s.line.salePrice), StoredNumber(-quantity)};
        const double stock = goods.isEmpty() ? 0 : goods.value(0, QStringLiteral("hNum")).toDouble();
        const SaleFigures figures = SaleFiguresOf(stock, s.costPrice, s.line.salePrice, -quantity);
        // The last value marks the line as money only, which is the case when the goods is no
        // longer in the catalogue.
        ReturnedLine l{AppendSale(db_, entry, figures.profit), s.line.goodsNumber, s.line.name, quantity,
                       s.line.salePrice, RefundFor(s.line, quantity), goods.isEmpty()};
        // Goods that are gone have no stock to raise; the sales row and the refund are booked all
        // the same.
        if (!goods.isEmpty())
            SetGoodsStock(db_, goods, figures);
        out_.booked.refund += l.refund;
        out_.booked.lines.push_back(l);
        // Points into sales_, which gains no entries after lockSales. Map elements do not move, so
        // the pointer stays valid until writeReturn uses it.
        from_.push_back(&s.line);
        return true;
    }

    // Runs after the returns, so new lines of the same goods are checked against a stock that
    // already includes what came back.
    bool writeNewLines()
    {
        if (r_.newLines.isEmpty())
            return true;
        const TicketFigures f = r_.newLines.figures(r_.discount);
        // The payment is passed with exactly the amount due. The ticket is written inside the
        // return's transaction, so a refusal here also leaves the returns uncommitted.
        const TicketOutcome t
            = WriteTicket(db_, r_.newLines, r_.discount, {r_.payment, f.due}, r_.operatorName, r_.when);
        if (t.outcome == BookingOutcome::OverStock)
            return refuse(OverStockText(t.goodsNumber));
        if (t.outcome == BookingOutcome::UnknownGoods)
            return refuse(QStringLiteral("查无此编号!\n货品编号: %1 已不在货品资料中, 请删除这一行。").arg(t.goodsNumber));
        out_.booked.exchange = t.ticket;
        return true;
    }

    // Under the numbering row's lock, as a ticket takes its number.
    void writeReturn()
    {
        BookedReturn& b = out_.booked;
        b.when = r_.when;
        b.operatorName = r_.operatorName;
        b.payment = r_.payment;
        const QDate day = r_.when.date();
        // Holding this row makes numbering wait its turn; without it two returns could read the
        // same maximum and take the same number.
        db_.queryForUpdate(QStringLiteral("select zuihou from xiaopiaohao where ID = 1"));
        // On a day without returns max() is null and reads as 0, giving 1; after a highest tXuhao
        // of 4 the next is 5.
        const int nth = db_.query(QStringLiteral("select max(tXuhao) from tuihuo where tRiqi = ?"), {day}).value(0, 0).toInt() + 1;
        b.number = ReturnNumber(day, nth);
        db_.exec(QStringLiteral("insert into tuihuo (tNo, tRiqi, tShike, tXuhao, tCaozuoyuan, tFukuan, tYingtui, "
                                "tHuanPID, tChae) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {b.number, day, r_.when.time().toString(QStringLiteral("HH:mm:ss")), nth, b.operatorName, b.payment,
                  StoredNumber(ToYuan(b.refund)), b.exchange ? QVariant(b.exchange->id) : QVariant(),
                  StoredNumber(ToYuan(b.difference()))});
        // Taken before the lines are inserted, because those inserts would replace the last id.
        b.id = db_.lastInsertId();
        for (size_t i = 0; i < b.lines.size(); ++i) {
            const ReturnedLine& l = b.lines[i];
            // writeOne adds to both lists together, so the same index means the same line.
            const SoldLine& from = *from_[i];
            // Links the original sales row (thYuanXID) with the new negative one (thXID).
            // soldLines totals thNum by thYuanXID, so this insert is what reduces the quantity
            // still returnable next time.
            db_.exec(QStringLiteral("insert into tuihuohang (thTID, thYuanXID, thXID, thPHID, thNo, thNum, thJine, "
                                    "thJinqian) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {b.id, from.salesRow, l.salesRow, from.ticketLine ? QVariant(from.ticketLine) : QVariant(),
                      l.goodsNumber, StoredNumber(l.quantity), StoredNumber(ToYuan(l.refund)), l.moneyOnly ? 1 : 0});
        }
    }

    Database& db_;
    const ReturnRequest& r_;
    std::map<qint64, Sale> sales_;
    std::vector<const SoldLine*> from_; // the sale each booked line gives back
    ReturnOutcome out_;
};

// What a refusal after several attempts names: the goods as the cashier reads them.
QString goodsNames(const Database& db, const ReturnRequest& r)
{
    GoodsNumbers numbers(lessNoCase);
    // The result is ignored on purpose of naming alone: if a sales row is gone, the numbers found
    // so far still serve for the message.
    goodsOf(db, r, &numbers);
    QStringList names(numbers.begin(), numbers.end());
    return names.join(QStringLiteral(", "));
}

} // namespace

// No value means there is no such ticket, and deletedLines is then left unset. An empty list means
// the ticket exists but none of its lines has a sales row any more, since the select starts from
// the sales rows.
std::optional<std::vector<SoldLine>> SoldLinesOfTicket(const Database& db, const QString& ticketNumber, int* deletedLines)
{
    const ResultSet ticket = db.query(QStringLiteral("select PID from xiaopiao where pNo = ?"), {ticketNumber});
    if (ticket.isEmpty())
        return std::nullopt;
    const QVariant pid = ticket.value(0, 0);
    if (deletedLines)
        *deletedLines = db.query(QStringLiteral("select count(*) from xiaopiaohang where phPID = ? and phXID is null"), {pid})
                            .value(0, 0)
                            .toInt();
    return linesOf(db.query(soldLines + QStringLiteral("where h.phPID = ? order by h.PHID"), {pid}));
}

std::vector<SoldLine> SoldLinesOfDay(const Database& db, const QDate& day, const QString& goodsNumber)
{
    // The condition on xNum leaves out rows that are themselves returns.
    return linesOf(db.query(soldLines + QStringLiteral("where x.xshijian = ? and x.xNo = ? and x.xNum > 0 order by x.XID"),
                            {day, goodsNumber}));
}

Fen RefundFor(const SoldLine& line, double quantity)
{
    // Also keeps the division below away from a quantity of 0.
    if (!(line.sold > 0))
        return 0;
    const auto share = [&](double q) { return ToFen(ToYuan(line.paid) * q / line.sold); };
    // The refund is the difference of two running shares, not a rounded share of its own, so
    // partial refunds add up to exactly what was paid. With 1000 fen paid for 4 and 1 already
    // back, returning 2 gives 750 - 250 = 500 fen. For 3 sold and returned singly, rounding may
    // make the parts differ by a fen, but their sum is still 1000.
    return share(line.returned + quantity) - share(line.returned);
}

QString ReturnNumber(const QDate& day, int nth)
{
    return QStringLiteral("T") + TicketNumber(day, nth);
}

ReturnOutcome BookReturn(Database& db, const ReturnRequest& request)
{
    if (request.lines.empty())
        return {QStringLiteral("请选择要退的货品, 并填写退货数量!"), {}};
    if (!PaymentMethods.contains(request.payment))
        return {QStringLiteral("请选择付款方式!"), {}};
    // A new line without a price is treated as a caller's mistake and thrown, unlike the two
    // checks above, which give the cashier a text.
    if (request.newLines.unpricedLine() >= 0)
        throw ProgrammingError(QStringLiteral("an exchange's new line without a price, to book"));
    ReturnOutcome outcome;
    // The goods names are gathered once, before the first attempt.
    RunAgainOnConflict(goodsNames(db, request), [&] {
        // Every attempt builds a new ReturnBooking, so lines and sums of a failed one are not
        // carried over, and outcome holds the latest result.
        outcome = ReturnBooking(db, request).run();
        // A refusal of any kind is passed on as OverStock, merely to say it was not booked; the
        // real reason stays in outcome.
        return outcome.isBooked() ? BookingOutcome::Booked : BookingOutcome::OverStock;
    });
    return outcome;
}
