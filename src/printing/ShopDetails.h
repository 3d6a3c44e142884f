#pragma once

#include <QString>

class Database;

// The shop's own details as its receipts and labels show them: kept in the shop's data, so
// that every till of a server shop prints the same.
struct ShopDetails {
    QString name;
    QString address;
    QString telephone;
    QString footer; // the receipt's last line, e.g. the shop's rule for returns

    bool operator==(const ShopDetails&) const = default;
};

// The longest text each box takes (the table refuses longer).
constexpr int ShopNameLength = 30;
constexpr int ShopAddressLength = 60;
constexpr int ShopTelephoneLength = 30;
constexpr int ShopFooterLength = 60;

// Empty details while none were saved.
ShopDetails ReadShopDetails(const Database& db);
// Replaces the details in one transaction (the caller's, when one is open).
void SaveShopDetails(Database& db, const ShopDetails& details);
