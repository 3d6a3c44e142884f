/*
 * Prints what a booking leaves behind: the receipt of a ticket, or the slip of a return or an
 * exchange. A ticket is read back from the database by its id, so a first print and a reprint show
 * the same stored figures; a slip is built from the booking in memory, its new goods being read
 * back from their ticket. Both hand-ons give tellAndPrint a callback, and it either tells the
 * booking or prints, turning a failed print into one message. The printer choice is loaded anew
 * each time, so a changed setting counts from the next print.
 */
#include "CounterReceipts.h"

#include "AppContext.h"
#include "CounterQueries.h"
#include "PrinterChoice.h"
#include "ResultSet.h"
#include "ReturnBooking.h"
#include "ShopDetails.h"
#include "Spooler.h"
#include "TicketBooking.h"
#include "frmtuihuo.h"

#include <algorithm>
#include <functional>

namespace {

// Amounts before the ticket's discount add up to 合计, the discount being the one line below
// them; as booked they add up to 应收.
std::vector<ReceiptLine> linesOf(const Database& db, qint64 ticketId, bool asBooked)
{
    // Columns are read by position: 1 name, 2 spec, 3 price, 4 quantity, 5 discount, 6 booked
    // amount. A change to the query behind TicketLines must keep this order.
    const ResultSet rs = TicketLines(db, ticketId);
    std::vector<ReceiptLine> out;
    for (int r = 0; r < rs.recordCount(); ++r) {
        const double price = rs.value(r, 3).toDouble();
        const double quantity = rs.value(r, 4).toDouble();
        const double discount = rs.value(r, 5).toDouble();
        const double amount = asBooked ? rs.value(r, 6).toDouble() : ToYuan(LineAmount(price, quantity, discount));
        out.push_back({rs.text(r, 1), rs.text(r, 2), quantity, price, discount, amount});
    }
    return out;
}

} // namespace

std::optional<Receipt> TicketReceipt(const Database& db, qint64 ticketId)
{
    const std::optional<StoredTicket> t = TicketById(db, ticketId);
    if (!t)
        return std::nullopt;
    Receipt r;
    r.shop = ReadShopDetails(db);
    r.ticketNo = t->number;
    // A stored time that does not parse becomes midnight, as QDateTime does with a valid day and
    // an invalid time.
    r.time = QDateTime(t->day, QTime::fromString(t->time, QStringLiteral("HH:mm:ss")));
    r.operatorName = t->operatorName;
    // Amounts before the ticket's discount, since 整单优惠 is a row of its own: two lines of 10.00
    // make 合计 20.00, less 2.00 is 应收 18.00. With booked amounts the discount would seem taken
    // twice.
    r.lines = linesOf(db, ticketId, false);
    r.total = ToYuan(t->total);
    r.ticketDiscount = ToYuan(t->discount);
    r.due = ToYuan(t->due);
    r.payment = t->payment;
    r.paid = ToYuan(t->received);
    r.change = ToYuan(t->change);
    return r;
}

std::vector<ReceiptLine> BookedLines(const Database& db, qint64 ticketId)
{
    return linesOf(db, ticketId, true);
}

void PrintTicketReceipt(AppContext& ctx, QWidget*, qint64 ticketId, bool again)
{
    std::optional<Receipt> r = TicketReceipt(ctx.database(), ticketId);
    if (!r)
        throw PrintFailure(QStringLiteral("找不到这张小票, 没有打印。"));
    r->reprint = again;
    const PrinterChoice c = PrinterChoice::load(ctx.settingsFilePath());
    CurrentSpooler().send(c.receiptPrinter, ReceiptPrintout(*r, c.receiptWidthMm));
}

void PrintReturnSlip(AppContext& ctx, ReturnSlip slip)
{
    // Fills in this function's own copy; the caller's slip is unchanged.
    slip.shop = ReadShopDetails(ctx.database());
    const PrinterChoice c = PrinterChoice::load(ctx.settingsFilePath());
    CurrentSpooler().send(c.receiptPrinter, ReturnSlipPrintout(slip, c.receiptWidthMm));
}

namespace {

// The booking is told whatever the printer does: a print that fails is said in the same
// message, with where to print it again.
void tellAndPrint(AppContext& ctx, QWidget* window, const QString& booked, const QString& what,
                  const QString& again, const std::function<void()>& print)
{
    if (!PrinterChoice::load(ctx.settingsFilePath()).printsReceipts()) {
        Notice(*ctx.dialogs, window, booked);
        return;
    }
    // A print that succeeds brings no message, so the till can go straight on to the next
    // customer.
    try {
        print();
    } catch (const Failure& e) {
        Notice(*ctx.dialogs, window, QStringLiteral("%1\n\n%2没有打印: %3\n\n%4").arg(booked, what, e.text(), again), WarningTitle);
    }
}

} // namespace

void HandOnTicket(AppContext& ctx, const BookedTicket& ticket, QWidget* window)
{
    tellAndPrint(ctx, window, QStringLiteral("结账成功! 小票号: %1").arg(ticket.number),
                 QStringLiteral("小票"), QStringLiteral("可在 营业计算 → 小票查询 中重打这张小票。"),
                 [&] { PrintTicketReceipt(ctx, window, ticket.id, false); });
}

void HandOnReturn(AppContext& ctx, const ReturnSlip& slip, const QString& booked, QWidget* window)
{
    tellAndPrint(ctx, window, booked, QStringLiteral("退货单"), QStringLiteral("请检查打印机后再试。"), [&] { PrintReturnSlip(ctx, slip); });
}

ReturnSlip SlipOfReturn(const Database& db, const BookedReturn& booked)
{
    ReturnSlip s;
    s.returnNo = booked.number;
    s.ticketNo = booked.originalTicket;
    s.time = booked.when;
    s.operatorName = booked.operatorName;
    for (const ReturnedLine& l : booked.lines)
        s.returned.push_back({l.name, {}, l.quantity, l.salePrice, 0, ToYuan(l.refund)});
    s.refund = ToYuan(booked.refund);
    s.payment = booked.payment;
    // Without an exchange taken stays empty, which is how the layout tells a 退货单 from a 换货单.
    if (booked.exchange) {
        // Booked amounts, because the slip has no row for the new ticket's discount: the lines
        // themselves must add up to 新货金额.
        s.taken = BookedLines(db, booked.exchange->id);
        s.newGoods = ToYuan(booked.newDue());
        // The window takes the difference as it is, no change: the new ticket's own 实收 is
        // its whole due, settled mostly by the goods given back.
        s.paid = ToYuan(std::max<Fen>(booked.difference(), 0));
    }
    return s;
}

void HandOnReturn(AppContext& ctx, const BookedReturn& booked, QWidget* window)
{
    HandOnReturn(ctx, SlipOfReturn(ctx.database(), booked), ReturnBookedText(booked), window);
}
