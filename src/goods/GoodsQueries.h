#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QString>

// The goods lists the windows show, with the grid's aliases (GoodsGridColumns). Column
// names must be Huopin columns from SortOptions; any other name throws ProgrammingError, so text
// typed by the operator can never reach the statement as SQL.

// The whole goods row (select *) of the goods number, without letter case; no record when
// the number is not in the catalogue.
ResultSet GoodsByNumber(const Database& db, const QString& number);

// Removes one goods row by its ID; its purchase and sales records stay. Gives the number
// of rows removed (0 when it was gone already).
int DeleteGoods(Database& db, qint64 id);

// No goods at all: the header and nothing else, for a list that starts out empty.
Query EmptyGoods(const Database& db);

// Every goods, in orderColumn order.
Query AllGoods(const Database& db, const QString& orderColumn = QStringLiteral("hNo"));

// The goods whose column contains text (our like(), so "%" and "_" in text are wildcards
// and letter case is ignored in every script). Empty text lists every goods with a value in the column. A
// price is matched as the grid writes it, so "12" finds 12, 112 and 12.5.
Query SearchGoods(const Database& db, const QString& column, const QString& text, const QString& orderColumn);
inline Query SearchGoods(const Database& db, const QString& column, const QString& text)
{
    return SearchGoods(db, column, text, column);
}
