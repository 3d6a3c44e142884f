/*
 * Wraps a booking in a transaction and a retry. BookOnGoods passes bookOnce to RunAgainOnConflict,
 * which supplies the operator's messages and leaves the looping to RunBooking.
 */
#include "StockBooking.h"

#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "Transaction.h"

namespace {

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
    // Each attempt opens a new transaction and reads the goods again. The write function can
    // therefore run several times and must work from the row it is given, not from figures kept
    // from an earlier run.
    return RunAgainOnConflict(goodsNo, [&] { return bookOnce(db, goodsNo, write); });
}

BookingOutcome RunAgainOnConflict(const QString& goodsNos, const std::function<BookingOutcome()>& attempt)
{
    return RunBooking(attempt,
                      {[&] { return QStringLiteral("其他收银台正在为货品 %1 记账, 请稍后再试。这一笔没有记账。").arg(goodsNos); },
                       [&](int attempts) {
                           return QStringLiteral("其他收银台正在同时为货品 %1 记账, 试了 %2 次仍未成功, 这一笔没有记账。请再试一次。")
                               .arg(goodsNos)
                               .arg(attempts);
                       }});
}

QString StoredNumber(double value)
{
    // Names the decimal point explicitly, as stored text must not vary with how numbers are
    // displayed.
    return NumberText(value, QStringLiteral("."));
}
