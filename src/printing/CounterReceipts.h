#pragma once

#include "Receipt.h"

#include <optional>

class Database;
class QWidget;
struct AppContext;
struct BookedReturn;
struct BookedTicket;

// The receipt of a ticket as it was booked (its lines, figures, operator and time), with the
// shop's details; none when there is no such ticket.
std::optional<Receipt> TicketReceipt(const Database& db, qint64 ticketId);

// A ticket's lines with their amounts as booked, after the ticket's discount was spread over
// them: an exchange's new goods on its slip, whose amounts add up to what is due for them.
std::vector<ReceiptLine> BookedLines(const Database& db, qint64 ticketId);

// Sends the ticket's receipt to this till's receipt printer, marked "重打" when printed again;
// throws PrintFailure naming the printer when it cannot.
void PrintTicketReceipt(AppContext& ctx, QWidget* window, qint64 ticketId, bool again);

// What follows a checkout's booking: the receipt printed without a dialog when this till
// prints receipts after 结账, else the ticket's number told. A receipt that does not print
// is said in the same message as the number; the booking stands, and 小票查询 prints the
// receipt again.
void HandOnTicket(AppContext& ctx, const BookedTicket& ticket, QWidget* window);

// Sends a return's or an exchange's slip to this till's receipt printer, with the shop's
// details filled in; throws PrintFailure naming the printer when it cannot.
void PrintReturnSlip(AppContext& ctx, ReturnSlip slip);

// What follows the booking of a return or an exchange: its slip printed without a dialog
// when this till prints receipts after 结账, else booked told. As for a ticket, a slip that
// does not print is said in the same message; the booking stands.
void HandOnReturn(AppContext& ctx, const ReturnSlip& slip, const QString& booked, QWidget* window);

// The slip of a return as it was booked; an exchange's new goods as their ticket booked them.
ReturnSlip SlipOfReturn(const Database& db, const BookedReturn& booked);

// The returns window's hand-on: HandOnReturn with the booked return's slip and text.
void HandOnReturn(AppContext& ctx, const BookedReturn& booked, QWidget* window);
