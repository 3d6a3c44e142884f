#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QString>

// The reads of the stock view and the sales window's lookups. A search text goes into a
// LIKE pattern as every goods search does ("%" and "_" are wildcards, letter case is
// ignored), always as a bound parameter.

// The stock list (StockGridColumns) of every goods, by goods number.
Query AllStock(const Database& db);
// No goods at all: the stock list's header and nothing else.
ResultSet EmptyStock(const Database& db);
// The stock list of the goods whose number contains text, by goods number.
ResultSet SearchStock(const Database& db, const QString& text);

// The whole goods row (select *) with this ID; no record when it is gone.
ResultSet GoodsById(const Database& db, qint64 id);
