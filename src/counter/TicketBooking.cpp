/*
 * Turns a finished ticket into sales rows, a ticket row and its lines. BookTicket and WriteTicket
 * both work out the figures in ticketOf and then run writeLines; BookTicket adds the transaction
 * and the reruns, WriteTicket relies on its caller's. A line's index in the ticket ties together
 * its amount in figures.lines and its entry in salesRows, so these must stay in the same order
 * whatever order the goods are locked in.
 */
#include "TicketBooking.h"

#include "Database.h"
#include "Failure.h"
#include "GoodsQueries.h"
#include "SaleBooking.h"
#include "Transaction.h"

#include <algorithm>
#include <numeric>

QString PaymentProblem(const Payment& payment, Fen due)
{
    if (!PaymentMethods.contains(payment.method))
        return QStringLiteral("请选择付款方式!");
    // Only the first method, cash, is compared with the sum due; for the others received is not
    // looked at.
    if (payment.method == PaymentMethods.first() && payment.received < due)
        return QStringLiteral("实收金额少于应收金额 %1, 不能结账!").arg(MoneyText(due));
    return {};
}

Fen ChangeFor(const Payment& payment, Fen due)
{
    // Negative when too little cash was received, so PaymentProblem has to pass first. 20.00
    // received for 12.50 due gives 750 fen.
    return payment.method == PaymentMethods.first() ? payment.received - due : 0;
}

QString TicketNumber(const QDate& day, int nth)
{
    // Four digits is the least width: the 7th ticket ends in -0007, the 10000th in -10000.
    return QStringLiteral("%1-%2").arg(day.toString(QStringLiteral("yyyyMMdd"))).arg(nth, 4, 10, QChar(u'0'));
}

namespace {

// The lines in the order their goods are locked: by goods number, letter case aside as the
// engines compare it.
std::vector<size_t> lockingOrder(const std::vector<TicketLine>& lines)
{
    // Indexes are sorted rather than lines, so the caller can still find each line's amount and
    // sales row.
    std::vector<size_t> order(lines.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return lines[a].goods.number.compare(lines[b].goods.number, Qt::CaseInsensitive) < 0;
    });
    return order;
}

QString money(Fen fen)
{
    // The columns hold yuan, while the figures are counted in fen.
    return StoredNumber(ToYuan(fen));
}

SaleEntry saleOf(const TicketLine& line, Fen amount, const ResultSet& goods, const QDate& day)
{
    // Number, name and the other texts come from the goods row just locked, not from what the scan
    // saw, so a change made since then is what gets booked.
    const auto text = [&](const char* column) { return goods.text(0, QString::fromLatin1(column)); };
    return {day,
            text("hNo"),
            text("hName"),
            text("hLeibie"),
            text("hDanwei"),
            StoredNumber(goods.value(0, QStringLiteral("hRukujia")).toDouble()),
            StoredNumber(ToYuan(amount) / line.quantity),
            StoredNumber(line.quantity)};
}

// Under the one numbering row's lock, so two tills never take the same number.
QString takeNumber(Database& db, const QDate& day, int* nth)
{
    // The value read is not used; the row is selected for its lock, which has to be held before
    // the maximum is read, or two tills could read the same one. The first ticket of a day finds
    // no maximum and gets 1.
    db.queryForUpdate(QStringLiteral("select zuihou from xiaopiaohao where ID = 1"));
    *nth = db.query(QStringLiteral("select max(pXuhao) from xiaopiao where pshijian = ?"), {day}).value(0, 0).toInt() + 1;
    const QString number = TicketNumber(day, *nth);
    db.exec(QStringLiteral("update xiaopiaohao set zuihou = ? where ID = 1"), {number});
    return number;
}

void writeTicket(Database& db, BookedTicket& t, const Ticket& ticket, const std::vector<qint64>& salesRows)
{
    int nth = 0;
    t.number = takeNumber(db, t.when.date(), &nth);
    db.exec(QStringLiteral("insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, "
                           "pYingshou, pShishou, pZhaoling) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {t.number, t.when.date(), t.when.time().toString(QStringLiteral("HH:mm:ss")), nth, t.operatorName,
             t.payment.method, money(t.figures.total), money(t.figures.discount), money(t.figures.due),
             money(t.payment.received), money(t.change)});
    // Read before the lines are inserted, since their inserts would replace the last id; every
    // line needs it as phPID.
    t.id = db.lastInsertId();
    for (size_t i = 0; i < ticket.lines().size(); ++i) {
        const TicketLine& l = ticket.lines()[i];
        // phDanjia keeps the price before discounts and phJine the amount after both. The price
        // can be dereferenced because ticketOf turned away unpriced lines.
        db.exec(QStringLiteral("insert into xiaopiaohang (phPID, phXID, phNo, phName, phGuige, phDanjia, phNum, "
                               "phZhekou, phJine) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {t.id, salesRows[i], l.goods.number, l.goods.name, l.goods.spec, StoredNumber(*l.price),
                 StoredNumber(l.quantity), StoredNumber(l.discount), money(t.figures.lines[i])});
    }
}

TicketOutcome writeLines(Database& db, const Ticket& ticket, BookedTicket t)
{
    // Filled by ticket index although the loop below runs in locking order, so writeTicket can
    // pair line i with its sales row.
    std::vector<qint64> salesRows(ticket.lines().size(), 0);
    for (size_t i : lockingOrder(ticket.lines())) {
        const TicketLine& line = ticket.lines()[i];
        // Read again for every line, so a goods on two lines works from its first line's stock left.
        const ResultSet goods = LockGoodsByNumber(db, line.goods.number);
        if (goods.isEmpty())
            return {BookingOutcome::UnknownGoods, line.goods.number, {}};
        const SaleEntry sale = saleOf(line, t.figures.lines[i], goods, t.when.date());
        // By now sales rows of earlier lines may be written; the refusal counts on the caller not
        // committing them. Any result other than Booked is reported as OverStock.
        if (WriteSale(db, sale, goods, nullptr, &salesRows[i]) != BookingOutcome::Booked)
            return {BookingOutcome::OverStock, line.goods.number, {}};
    }
    // Comes last because the ticket's lines need the sales row ids, and so that the numbering row,
    // which every ticket needs, is locked only after all the goods.
    writeTicket(db, t, ticket, salesRows);
    return {BookingOutcome::Booked, {}, t};
}

BookedTicket ticketOf(const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                      const QString& operatorName, const QDateTime& when)
{
    // Checked before anything is written: an empty ticket would otherwise take a number, and a
    // missing price would be dereferenced in writeTicket.
    if (ticket.isEmpty() || ticket.unpricedLine() >= 0)
        throw ProgrammingError(QStringLiteral("a ticket without lines, or with a line without a price, to book"));
    BookedTicket t{0, {}, when, operatorName, payment, ticket.figures(discount), 0};
    t.change = ChangeFor(payment, t.figures.due);
    return t;
}

// The goods a refusal names: the first few of a long ticket.
QString goodsNumbers(const Ticket& ticket)
{
    constexpr size_t named = 5;
    QStringList numbers;
    for (size_t i = 0; i < std::min(named, ticket.lines().size()); ++i)
        numbers << ticket.lines()[i].goods.number;
    return numbers.join(QStringLiteral(", ")) + (ticket.lines().size() > named ? QStringLiteral(" …") : QString());
}

} // namespace

TicketOutcome BookTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                         const QString& operatorName, const QDateTime& when)
{
    // Worked out once, outside the reruns, as it needs nothing from the database. writeLines takes
    // a copy, so each run starts without a number or id.
    const BookedTicket t = ticketOf(ticket, discount, payment, operatorName, when);
    TicketOutcome outcome;
    RunAgainOnConflict(goodsNumbers(ticket), [&] {
        Transaction tx(db);
        outcome = writeLines(db, ticket, t);
        // Only a booked ticket is committed; on a refusal tx goes out of scope uncommitted. The
        // outcome of the last run is the one returned.
        if (outcome.outcome == BookingOutcome::Booked)
            tx.commit();
        return outcome.outcome;
    });
    return outcome;
}

TicketOutcome WriteTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                          const QString& operatorName, const QDateTime& when)
{
    // Opens no transaction, so the caller must already have one: the row locks and the
    // all-or-nothing rule depend on it.
    return writeLines(db, ticket, ticketOf(ticket, discount, payment, operatorName, when));
}
