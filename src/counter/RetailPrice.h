#pragma once

#include <QString>
#include <optional>

class Database;

// The retail price of a goods, kept apart from the catalogue by the goods number (letter
// case aside, as goods numbers compare); nothing when the goods has none. A goods renamed
// in the detail editor leaves its price under the old number.
std::optional<double> RetailPrice(const Database& db, const QString& goodsNumber);

// Sets (or replaces) the retail price of a goods. The price must be a finite number of at
// least 0; anything else throws ProgrammingError, since every caller checks what it was given.
// Runs in its own transaction unless db is in one already (a goods import of many rows).
void SetRetailPrice(Database& db, const QString& goodsNumber, double price);

// Removes the retail price of a goods; the next scan then takes its latest sale price.
void ClearRetailPrice(Database& db, const QString& goodsNumber);
