#pragma once

// The one list of the shop's tables: what the backups copy, what a data file must hold to be
// one of this program's, what a server names in letter case, which columns take numbers
// only. The two engines' CREATE TABLE texts are in Schema.cpp, side by side.
//
// A new table is added in three places: an entry here; its CREATE TABLE in both schema
// lists of Schema.cpp (the data file's and the server's), so a new shop has it; and an
// upgrade step at the end of Schema.cpp's upgrades (both texts), with SchemaVersion one
// higher and the entry's since that version, so an existing shop gets it and its number
// guards. tst_schema then compares both engines' tables with this list (a table with number
// columns also needs a sample row there).

#include <QString>
#include <QStringList>
#include <vector>

struct ShopTable {
    QString name;
    QString key;         // its key column, numbered by the engine
    QStringList columns; // every column in the table's order, the key first
    QStringList numbers; // the columns that take a number or nothing, never text
    int since = 1;        // the schema version that brought it
    bool numbered = true; // the engine numbers the key of a new row
    bool copied = true;   // in backups and restores; else the schema makes its rows
};

// In the order a copy fills them: a table after those its rows point to.
const std::vector<ShopTable>& ShopTables();
