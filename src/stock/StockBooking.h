#pragma once

#include "ResultSet.h"

#include <QString>
#include <functional>

class Database;

// OverStock: the goods row, as read inside the booking, no longer holds what is sold.
enum class BookingOutcome { Booked, UnknownGoods, OverStock };

// What the purchase and the sale share: both book on one goods row found by its number.
// The row (all columns) is read inside the booking's one transaction, which holds the
// write lock from its start (a data file) or locks the row (a server), and handed to write; the figures worked out from it are the
// ones stored, whatever another program booked before. Only when write answers Booked is
// anything stored: goods removed since the window looked them up, a refusal of write, or a
// write or commit that throws (DbError) leave nothing stored. A server's serialization
// failure or deadlock runs the booking again a few times before it is reported.
BookingOutcome BookOnGoods(Database& db, const QString& goodsNo,
                           const std::function<BookingOutcome(const ResultSet& goods)>& write);

// What BookOnGoods does for a booking on several goods: runs attempt, which books in a
// transaction of its own, again when a server reports a serialization failure or deadlock,
// a few times; then throws DbError saying that nothing of the goods (their numbers as the
// operator reads them) was booked.
BookingOutcome RunAgainOnConflict(const QString& goodsNos, const std::function<BookingOutcome()>& attempt);

// A computed figure as it is stored: its general form, so that 0.1 + 0.2 is kept as 0.3.
QString StoredNumber(double value);
