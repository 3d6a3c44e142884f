/*
 * Adds one delivery to the goods' stock and values that stock anew, as the write step BookOnGoods
 * runs inside its transaction.
 */
#include "PurchaseBooking.h"

#include "Database.h"
#include "NumberFormat.h"

BookingOutcome BookPurchase(Database& db, const PurchaseEntry& entry)
{
    return BookOnGoods(db, entry.goodsNo, [&](const ResultSet& goods) {
        const qint64 id = goods.value(0, QStringLiteral("ID")).toLongLong();
        db.exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) "
                               "values (?, ?, ?, ?, ?, ?)"),
                {entry.date, entry.goodsNo, entry.person, EngineNumberText(entry.price),
                 EngineNumberText(entry.quantity), entry.remark});

        // A delivery of 5 on a stock of 12 makes 17.
        const double stock = LeadingNumber(entry.quantity) + goods.value(0, QStringLiteral("hNum")).toDouble();
        db.exec(QStringLiteral("update Huopin set hNum = ? where ID = ?"), {StoredNumber(stock), id});

        // Read back so that the value rests on the stock as stored. The price is the catalogue's,
        // not the delivery's: 17 pieces at 3 give 51, even when these came at 4.
        const ResultSet stored = db.query(QStringLiteral("select hNum, hRukujia from Huopin where ID = ?"), {id});
        const double value = stored.value(0, QStringLiteral("hRukujia")).toDouble()
                             * stored.value(0, QStringLiteral("hNum")).toDouble();
        db.exec(QStringLiteral("update Huopin set jiecun = ? where ID = ?"), {value, id});
        return BookingOutcome::Booked;
    });
}
