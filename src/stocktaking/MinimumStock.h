#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QDate>
#include <QString>
#include <optional>

// The minimum stock per goods, kept by goods number (letter case aside), and the goods at
// or below it.

// Sets the minimum stock of a goods (at least 0; a negative one is refused by the engine
// with a DbError). Runs no transaction of its own, so that the goods import can write it
// inside its own; the goods may also come later, the minimum then holds from its entry on.
void SetMinimumStock(Database& db, const QString& goodsNo, double minimum);
// Removes it; false when the goods had none.
bool ClearMinimumStock(Database& db, const QString& goodsNo);
std::optional<double> MinimumStockOf(const Database& db, const QString& goodsNo);

// How many goods are at or below their minimum: read from an index of those goods alone,
// so it costs the same for a shop of any size.
qint64 LowStockCount(const Database& db);

// The goods at or below their minimum by goods number, with what was sold of them in the
// 30 days up to today.
Query LowStockList(const Database& db, const QDate& today);
