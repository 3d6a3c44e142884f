#pragma once

#include <QDate>
#include <QString>
#include <vector>

class Database;

// A goods to label, as the catalogue has it, with how many pieces the label is for.
struct LabelGoods {
    QString goodsNo;
    QString name;
    QString spec;
    double quantity = 1;
};

// The goods of every purchase booked on day, in the order booked, each with the quantity
// of that purchase (purchases of goods since deleted from the catalogue are left out).
std::vector<LabelGoods> PurchasedOnDay(const Database& db, QDate day);
