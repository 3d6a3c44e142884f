#pragma once

#include "StockBooking.h"

#include <QDate>
#include <QString>

class Database;

// One delivery as the receipt window hands it over: texts already trimmed, quantity and
// price already proven numbers (IsNumberText). Other text there is refused by the engine.
struct PurchaseEntry {
    QDate date;
    QString goodsNo;
    QString person;
    QString price;
    QString quantity;
    QString remark;
};

// Books one delivery in one transaction: the purchase row, the goods' new stock and its
// stock value at the catalogue price. Unknown goods store nothing. Throws DbError, after
// which nothing is stored either.
BookingOutcome BookPurchase(Database& db, const PurchaseEntry& entry);
