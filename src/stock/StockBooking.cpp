#include "StockBooking.h"

#include "Database.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "Transaction.h"

BookingOutcome BookOnGoods(Database& db, const QString& goodsNo,
                           const std::function<BookingOutcome(const ResultSet& goods)>& write)
{
    Transaction tx(db);
    const ResultSet goods = GoodsByNumber(db, goodsNo);
    if (goods.isEmpty())
        return BookingOutcome::UnknownGoods;
    const BookingOutcome outcome = write(goods);
    if (outcome == BookingOutcome::Booked)
        tx.commit();
    return outcome;
}

QString StoredNumber(double value)
{
    return NumberText(value, QStringLiteral("."));
}
