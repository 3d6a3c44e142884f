#pragma once

#include "TicketBooking.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Database;

// A sales row as a return finds it: what was sold, at what price, how much of it came back
// already, and what the customer paid for it (a ticket's line after both discounts, or the
// sale price × quantity of a sale of the sales window).
struct SoldLine {
    qint64 salesRow = 0; // XID
    qint64 ticketLine = 0; // PHID, 0 for a sale of the sales window
    QString goodsNumber;
    QString name;
    double sold = 0;
    double returned = 0;
    double salePrice = 0; // xXiaojia
    Fen paid = 0;         // for the whole quantity sold
    double returnable() const { return sold - returned; }
};

// The lines of a ticket (by its number), in their order; a line whose sales row was
// deleted in the sales records is left out. Nothing when there is no such ticket.
std::optional<std::vector<SoldLine>> SoldLinesOfTicket(const Database& db, const QString& ticketNumber,
                                                      int* deletedLines = nullptr);
// The sales of a goods on a day (sold, not returns), as a sale of the sales window has no ticket.
std::vector<SoldLine> SoldLinesOfDay(const Database& db, const QDate& day, const QString& goodsNumber);

// What a quantity of a line gives back: its share of what was paid, to the fen, so that
// returning a line in parts gives back exactly what returning it at once would.
Fen RefundFor(const SoldLine& line, double quantity);

struct ReturnEntry {
    qint64 salesRow = 0;
    double quantity = 0;
};

// A return, or with new lines an exchange.
struct ReturnRequest {
    std::vector<ReturnEntry> lines;
    bool moneyOnly = false; // a goods gone from the catalogue: the money back, its sales row still negative
    Ticket newLines;        // the exchange's new goods; empty for a return
    TicketDiscount discount;
    QString payment;        // how the money goes back, or how the difference is paid
    QString operatorName;
    QDateTime when;
};

// What a return came to: booked, with its number and figures; or refused, with the reason
// (in the operator's words) and nothing stored.
struct ReturnOutcome {
    bool booked = false;
    QString refusal;
    QString number;       // T20261226-0001
    Fen refund = 0;       // 应退: what the returned lines give back
    Fen newDue = 0;       // what the new lines come to
    QString newTicket;    // the exchange's ticket number
    Fen difference() const { return newDue - refund; } // > 0 the customer pays, < 0 is given back
};

// Books a return in one transaction: the goods rows of every returned and new line locked in
// goods number order, then the returned sales rows, so nothing is returned beyond what was
// sold, also by two tills at once. Each returned line: the goods' stock rises by the quantity
// and its value follows the sale's rule (the returned sale's cost price × the new stock); a
// sales row of the negative quantity at the sale's prices, so its profit is negative; the
// return's line linked to the sale. New lines are booked as a ticket (BookTicket's way). A goods gone
// from the catalogue refuses the return unless moneyOnly. A server's conflicts run it again.
ReturnOutcome BookReturn(Database& db, const ReturnRequest& request);
