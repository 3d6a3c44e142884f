/*
 * Keeps one retail price per goods number in its own table, with functions to read, set and remove
 * it. Setting tries an update first and inserts only when no row was there.
 */
#include "RetailPrice.h"

#include "Database.h"
#include "Failure.h"
#include "StockBooking.h"
#include "Transaction.h"

#include <cmath>

std::optional<double> RetailPrice(const Database& db, const QString& goodsNumber)
{
    const ResultSet rs = db.query(QStringLiteral("select lJia from lingshoujia where lNo = ?"), {goodsNumber});
    if (rs.isEmpty())
        return std::nullopt;
    return rs.value(0, 0).toDouble();
}

void SetRetailPrice(Database& db, const QString& goodsNumber, double price)
{
    // isfinite also stops NaN, which a plain "price < 0" would let through.
    if (!std::isfinite(price) || price < 0)
        throw ProgrammingError(QStringLiteral("retail price %1 for %2").arg(price).arg(goodsNumber));
    // Neither engine's version here has one statement for "insert or replace" alike.
    std::optional<Transaction> tx;
    // Within a caller's transaction none is opened here, and the commit stays with the caller.
    if (!db.inTransaction())
        tx.emplace(db);
    const QString stored = StoredNumber(price);
    // exec gives the number of rows touched; 0 means the goods has no price row yet.
    if (db.exec(QStringLiteral("update lingshoujia set lJia = ? where lNo = ?"), {stored, goodsNumber}) == 0)
        db.exec(QStringLiteral("insert into lingshoujia (lNo, lJia) values (?, ?)"), {goodsNumber, stored});
    if (tx)
        tx->commit();
}

void ClearRetailPrice(Database& db, const QString& goodsNumber)
{
    db.exec(QStringLiteral("delete from lingshoujia where lNo = ?"), {goodsNumber});
}
