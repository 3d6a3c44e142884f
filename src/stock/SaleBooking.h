#pragma once

#include "StockBooking.h"

#include <QDate>
#include <QString>
#include <optional>

class Database;

// What one sale comes to.
struct SaleFigures {
    double stockLeft = 0;
    double profit = 0;
    double stockValue = 0; // the stock left at the cost price
};

// The sale's arithmetic, the same for the figures the sales window shows and for those its
// booking stores. Nothing when the quantity is above the stock; all of it may be sold.
std::optional<SaleFigures> WorkOutSale(double stock, double costPrice, double salePrice, double quantity);
// The same arithmetic without the stock's limit: a return is a sale of a negative quantity.
SaleFigures SaleFiguresOf(double stock, double costPrice, double salePrice, double quantity);

// One sale as the sales window hands it over: texts already trimmed, the three prices and
// quantities proven numbers (IsNumberText).
struct SaleEntry {
    QDate date;
    QString goodsNo;
    QString name;
    QString category;
    QString unit;
    QString costPrice;
    QString salePrice;
    QString quantity;
};

// Appends the sales row of entry with its profit and gives its key; the goods row is left
// alone (a return of goods gone from the catalogue gives the money back only).
qint64 AppendSale(Database& db, const SaleEntry& entry, double profit);
// Writes a sale's stock left and its value into the goods row (all columns) it was worked
// out from.
void SetGoodsStock(Database& db, const ResultSet& goods, const SaleFigures& figures);

// The writing part of a sale, inside a booking's transaction that has read and locked goods
// (the goods row, all columns): works the figures out from that row with WorkOutSale,
// appends the sales row and sets the goods' stock left and its value. OverStock, with
// nothing written, when the row does not hold the quantity. The sales row's key goes to
// salesRow when given.
BookingOutcome WriteSale(Database& db, const SaleEntry& entry, const ResultSet& goods, SaleFigures* stored = nullptr,
                         qint64* salesRow = nullptr);

// Books one sale in one transaction: the sales row, and the goods' stock left and its
// value, worked out from the goods row as it is inside the transaction, so a sale booked
// meanwhile by another program on the same file is never overwritten. When that row no
// longer holds the quantity (OverStock) or the goods are gone, nothing is stored. The
// figures stored go to stored when given. Throws DbError, after which nothing is stored.
BookingOutcome BookSale(Database& db, const SaleEntry& entry, SaleFigures* stored = nullptr);
