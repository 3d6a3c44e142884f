#include "StockBooking.h"

#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "Transaction.h"

namespace {

// A server that finds two tills' transactions in each other's way rolls one back; run
// again, it almost always goes through. A few times, then the operator is told.
constexpr int bookingAttempts = 4;

using Write = std::function<BookingOutcome(const ResultSet& goods)>;

BookingOutcome bookOnce(Database& db, const QString& goodsNo, const Write& write)
{
    Transaction tx(db);
    const ResultSet goods = LockGoodsByNumber(db, goodsNo);
    if (goods.isEmpty())
        return BookingOutcome::UnknownGoods;
    const BookingOutcome outcome = write(goods);
    if (outcome == BookingOutcome::Booked)
        tx.commit();
    return outcome;
}

} // namespace

BookingOutcome BookOnGoods(Database& db, const QString& goodsNo, const Write& write)
{
    return RunAgainOnConflict(goodsNo, [&] { return bookOnce(db, goodsNo, write); });
}

BookingOutcome RunAgainOnConflict(const QString& goodsNos, const std::function<BookingOutcome()>& attempt)
{
    for (int attempts = 1;; ++attempts) {
        try {
            return attempt();
        } catch (const DbError& e) {
            // Another till holds the row and has not let go within the wait (it may be
            // stopped inside its booking): waiting again would only keep this one waiting.
            if (e.isBusy() && !e.isRetryable())
                throw DbError(QStringLiteral("其他收银台正在为货品 %1 记账, 请稍后再试。这一笔没有记账。\n%2").arg(goodsNos, e.text()), e);
            if (!e.isRetryable())
                throw;
            if (attempts == bookingAttempts)
                throw DbError(QStringLiteral("其他收银台正在同时为货品 %1 记账, 试了 %2 次仍未成功, 这一笔没有记账。请再试一次。\n%3")
                                  .arg(goodsNos).arg(bookingAttempts).arg(e.text()),
                              e);
        }
    }
}

QString StoredNumber(double value)
{
    return NumberText(value, QStringLiteral("."));
}
