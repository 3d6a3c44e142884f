#pragma once

#include "Database.h"
#include "Ticket.h"

#include <QDate>
#include <optional>

// The goods of a number (letter case aside, as the sales window finds it) with the price a
// scan offers: its retail price, else the sale price of its latest sales row, else none.
// One statement, so that a scan costs about what the goods' own look-up costs.
std::optional<ScannedGoods> ScanGoods(const Database& db, const QString& number);

// The ticket lists of the ticket query, with the grid's aliases; the ticket's key first.
// By day (from–to inclusive, in time order), or whose number contains text.
Query TicketsOfDays(const Database& db, QDate from, QDate to);
Query TicketsByNumber(const Database& db, const QString& text);
// A ticket's lines in their order; a line whose sales row was deleted says so, and a line
// that came back says how much of it.
Query TicketLines(const Database& db, qint64 ticket);

// One ticket's figures as booked.
struct StoredTicket {
    qint64 id = 0;
    QString number;
    QDate day;
    QString time;
    QString operatorName;
    QString payment;
    Fen total = 0, discount = 0, due = 0, received = 0, change = 0;
};
std::optional<StoredTicket> TicketById(const Database& db, qint64 id);
std::optional<StoredTicket> TicketByNumber(const Database& db, const QString& number);

// The returns of a ticket's lines, in their order: the return's number, what it gave back
// and, for an exchange, the new goods' ticket.
struct TicketReturn {
    QString number;
    Fen refund = 0;
    QString exchangeTicket;
};
std::vector<TicketReturn> ReturnsOfTicket(const Database& db, qint64 ticket);
