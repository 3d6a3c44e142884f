#pragma once

#include "TicketBooking.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Database;

// A sales row as a return finds it: what was sold, at what price, how much of it came back
// already, and what the customer paid for it (a ticket's line after both discounts, or
// the sale price × quantity of a sale of the sales window).
struct SoldLine {
    qint64 salesRow = 0;   // XID
    qint64 ticketLine = 0; // PHID; 0 for a sale of the sales window
    QString ticketNumber;  // empty for a sale of the sales window
    QString goodsNumber;
    QString name;
    QDate day;
    double sold = 0;
    double returned = 0;
    double salePrice = 0; // xXiaojia
    Fen paid = 0;         // for the whole quantity sold
    double returnable() const { return sold - returned; }
};

// The lines of a ticket (by its number), in their order; a line whose
// sales row was deleted in the sales records is left out and counted in deletedLines.
// Nothing when no ticket has that number.
std::optional<std::vector<SoldLine>> SoldLinesOfTicket(const Database& db, const QString& ticketNumber,
                                                      int* deletedLines = nullptr);
// The sales of a goods on a day, with or without a ticket (returns are no sales).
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
    bool moneyOnly = false; // goods gone from the catalogue: the money back, its sales row still negative
    Ticket newLines;        // the exchange's new goods; empty for a return
    TicketDiscount discount; // on the new lines
    QString payment;        // how the money goes back, or how the difference is paid
    QString operatorName;
    QDateTime when;
};

struct ReturnedLine {
    qint64 salesRow = 0; // the return's own, negative sales row
    QString goodsNumber;
    QString name;
    double quantity = 0;
    double salePrice = 0;
    Fen refund = 0;
    bool moneyOnly = false; // no stock came back: the goods were gone
};

// A return as it was booked: what a return slip prints and the cashier is told.
struct BookedReturn {
    qint64 id = 0;
    QString number;         // e.g. T20261226-0001
    QString originalTicket; // the ticket the goods came from; empty for sales of the sales window
    QDateTime when;
    QString operatorName;
    QString payment;
    std::vector<ReturnedLine> lines;
    Fen refund = 0;                      // 应退: what the returned lines give back
    std::optional<BookedTicket> exchange; // the new goods' ticket
    Fen newDue() const { return exchange ? exchange->figures.due : 0; }
    Fen difference() const { return newDue() - refund; } // above 0 the customer pays, below is given back
};

// Booked, or refused with the reason in the operator's words and nothing stored.
struct ReturnOutcome {
    QString refusal;
    BookedReturn booked;
    bool isBooked() const { return refusal.isEmpty(); }
};

// Books a return in one transaction: the goods of every returned and new line locked in
// goods number order, then the returned sales rows, so nothing is returned beyond what was
// sold, also by two tills at once. Each returned line: the goods' stock rises by the
// quantity and its value follows the sale's rule (the returned sale's cost price × the new
// stock); a sales row of the negative quantity at the sale's prices, so its profit is
// negative. New lines are booked as a ticket is; one the stock does not cover refuses the
// whole exchange. Goods gone from the catalogue refuse the return unless moneyOnly. A
// server's conflicts run it again.
ReturnOutcome BookReturn(Database& db, const ReturnRequest& request);

// The number of a day's nth return.
QString ReturnNumber(const QDate& day, int nth);
