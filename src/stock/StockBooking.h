#pragma once

#include "ResultSet.h"

#include <QString>
#include <functional>

class Database;

enum class BookingOutcome { Booked, UnknownGoods };

// What the purchase and the sale share: both book on one goods row found by its number.
// The row (all columns) is read and locked inside the booking's one transaction and handed
// to write, so goods removed since the window looked them up store nothing, another till's
// booking on the same goods waits for this one, and a write or commit that throws (DbError)
// leaves nothing stored either. A server's serialization failure or deadlock runs the
// booking again a few times before it is reported.
BookingOutcome BookOnGoods(Database& db, const QString& goodsNo, const std::function<void(const ResultSet& goods)>& write);

// A computed figure as it is stored: its general form, so that 0.1 + 0.2 is kept as 0.3.
QString StoredNumber(double value);
