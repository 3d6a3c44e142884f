#pragma once

#include "StockBooking.h"

#include <QDate>
#include <QString>

class Database;

// One sale as the sales window hands it over: texts already trimmed, the three prices and
// quantities proven numbers (IsNumberText), and the figures of its calculation.
struct SaleEntry {
    QDate date;
    QString goodsNo;
    QString name;
    QString category;
    QString unit;
    QString costPrice;
    QString salePrice;
    QString quantity;
    double stockLeft = 0;
    double profit = 0;
    double stockValue = 0;
};

// Books one sale in one transaction: the sales row, and the goods' stock left and its
// value as calculated. Goods no longer in the catalogue store nothing. Throws DbError,
// after which nothing is stored either.
BookingOutcome BookSale(Database& db, const SaleEntry& entry);
