#pragma once

#include "ResultSet.h"

#include <QString>

class Database;

// The upkeep list and the detail editor's reads and writes of one goods row by its ID.

// The goods row by ID with the grid's aliases (GoodsGridColumns), for rewriting one grid
// row; no record when the goods is gone.
ResultSet GoodsGridRow(const Database& db, qint64 id);

// True when a goods other than id has number, letter case ignored as the catalogue does.
bool NumberTakenByOther(const Database& db, const QString& number, qint64 id);

// What the editor writes over a goods row: texts already trimmed, quantity and price
// already proven numbers (IsNumberText). The stock value is not among them.
struct GoodsDetails {
    QString number;
    QString category;
    QString name;
    QString spec;
    QString unit;
    QString brand;
    QString quantity;
    QString price;
    QString remark;
};

enum class SaveOutcome { Saved, Gone };

// Overwrites the nine columns of the goods row id in one statement; jiecun keeps its value.
// Gone when no goods has that ID. Throws DbError, after which nothing is stored.
SaveOutcome SaveGoodsDetails(Database& db, qint64 id, const GoodsDetails& details);
