#include "PurchaseBooking.h"

#include "Database.h"
#include "NumberFormat.h"
#include "Transaction.h"

namespace {

// The entry boxes accept a D exponent ("1D3"); the engine converts only E forms to numbers.
QString engineNumberText(QString text)
{
    text.replace(u'D', u'E');
    text.replace(u'd', u'e');
    return text;
}

} // namespace

BookingOutcome BookPurchase(Database& db, const PurchaseEntry& entry)
{
    Transaction tx(db);
    const ResultSet goods = db.query(QStringLiteral("select ID, hNum from Huopin where hNo = ?"), {entry.goodsNo});
    if (goods.isEmpty())
        return BookingOutcome::UnknownGoods;
    const qint64 id = goods.value(0, QStringLiteral("ID")).toLongLong();

    db.exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) "
                           "values (?, ?, ?, ?, ?, ?)"),
            {entry.date, entry.goodsNo, entry.person, engineNumberText(entry.price),
             engineNumberText(entry.quantity), entry.remark});

    // Written in the general form so that sums like 0.1 + 0.2 are kept as 0.3.
    const double stock = LeadingNumber(entry.quantity) + goods.value(0, QStringLiteral("hNum")).toDouble();
    db.exec(QStringLiteral("update Huopin set hNum = ? where ID = ?"),
            {NumberText(stock, QStringLiteral(".")), id});

    const ResultSet stored = db.query(QStringLiteral("select hNum, hRukujia from Huopin where ID = ?"), {id});
    const double value = stored.value(0, QStringLiteral("hRukujia")).toDouble()
                         * stored.value(0, QStringLiteral("hNum")).toDouble();
    db.exec(QStringLiteral("update Huopin set jiecun = ? where ID = ?"), {value, id});
    tx.commit();
    return BookingOutcome::Booked;
}
