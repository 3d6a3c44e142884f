#pragma once

#include "StockBooking.h"
#include "Ticket.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Database;

// How a customer pays. Cash may be more than is due (the change is given back); the other
// methods take exactly what is due.
inline const QStringList PaymentMethods = {QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("支付宝"),
                                           QStringLiteral("银行卡"), QStringLiteral("其他")};

struct Payment {
    QString method;
    Fen received = 0; // 实收; for a method other than cash, what is due
};

// Why payment does not settle due, in the operator's words; empty when it does.
QString PaymentProblem(const Payment& payment, Fen due);
Fen ChangeFor(const Payment& payment, Fen due);

// A ticket as it was booked: what a receipt prints and the cashier is told.
struct BookedTicket {
    qint64 id = 0;
    QString number; // e.g. 20261226-0001: the day, and the day's tickets counted from 1
    QDateTime when;
    QString operatorName;
    Payment payment;
    TicketFigures figures;
    Fen change = 0;
};

// What a booking came to: Booked with the ticket; UnknownGoods or OverStock with the goods
// number of the first line that refused it, nothing stored.
struct TicketOutcome {
    BookingOutcome outcome = BookingOutcome::Booked;
    QString goodsNumber;
    BookedTicket ticket;
};

// Books a whole ticket in one transaction: for each line, in goods number order (so two tills
// never lock each other's goods the other way round), the goods row read and locked and
// the sale written from it as the sales window's booking writes it (WriteSale), at the
// line's price after both discounts; then the ticket with the day's next number, and its
// lines linked to their sales rows. All or nothing: a line the stock no longer covers, or a
// goods gone from the catalogue, refuses the whole ticket. A server's conflicts run it
// again as a sale's booking does. The ticket must have lines, every line a price, the
// discount and the payment checked (DiscountProblem, PaymentProblem).
TicketOutcome BookTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                         const QString& operatorName, const QDateTime& when);

// The same inside a transaction of the caller's (an exchange's), without running it again:
// on a refusal the caller rolls back what was written.
TicketOutcome WriteTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                          const QString& operatorName, const QDateTime& when);

// The ticket number of a day's nth ticket.
QString TicketNumber(const QDate& day, int nth);
