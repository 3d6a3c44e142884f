#pragma once

#include "ResultSet.h"

#include <QString>

class Database;

// The reads of the sales window's goods list and of the stock view. Searches here take
// the operator's text literally: "%" and "_" are characters like any other; letter case
// is ignored as in every goods lookup.

// The stock list (StockGridColumns) of every goods, by goods number.
ResultSet AllStock(const Database& db);
// No goods at all: the stock list's header and nothing else.
ResultSet EmptyStock(const Database& db);
// The stock list of the goods whose number contains text, by goods number.
ResultSet SearchStock(const Database& db, const QString& text);

// The whole goods row (select *) with this ID; no record when it is gone.
ResultSet GoodsById(const Database& db, qint64 id);

// The goods (GoodsGridColumns) whose SortOptions column option contains text, ordered by
// that column; a price is matched as the grid writes it. Empty text lists every goods with
// a value in the column.
ResultSet SearchGoodsLiterally(const Database& db, int option, const QString& text);
