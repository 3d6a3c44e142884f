#pragma once

#include "DbError.h"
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

// A server that finds two tills' transactions in each other's way rolls one back; run
// again, it almost always goes through. A few times, then the operator is told.
constexpr int BookingAttempts = 4;

// What a booking tells the operator when other tills are in its way: busy when another
// till holds the rows and has not let go within the wait (it may be stopped inside its
// booking: waiting again would only keep this one waiting), retried when the server rolled it
// back every time it was run. The engine's text follows either.
struct BookingRefusals {
    std::function<QString()> busy;
    std::function<QString(int attempts)> retried;
};

// Runs once (a booking in its own transaction) and gives its result; a server's
// serialization failure or deadlock runs it again, up to BookingAttempts times in all.
template <class Once>
auto RunBooking(Once once, const BookingRefusals& refusals) -> decltype(once())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return once();
        } catch (const DbError& e) {
            if (e.isBusy() && !e.isRetryable())
                throw DbError(refusals.busy() + u'\n' + e.text(), e);
            if (!e.isRetryable())
                throw;
            if (attempt == BookingAttempts)
                throw DbError(refusals.retried(BookingAttempts) + u'\n' + e.text(), e);
        }
    }
}
// What BookOnGoods does for a booking on several goods: runs attempt, which books in a
// transaction of its own, again when a server reports a serialization failure or deadlock,
// a few times; then throws DbError saying that nothing of the goods (their numbers as the
// operator reads them) was booked.
BookingOutcome RunAgainOnConflict(const QString& goodsNos, const std::function<BookingOutcome()>& attempt);

// A computed figure as it is stored: its general form, so that 0.1 + 0.2 is kept as 0.3.
QString StoredNumber(double value);
