#pragma once

#include "NewGoods.h"
#include "SheetReaders.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Database;

// The goods fields a file's columns can be taken into, in the order the import window lists them.
enum class GoodsField { Number, Name, Category, Spec, Unit, Brand, Stock, CostPrice, Remark, RetailPrice, MinimumStock, Count };
constexpr int GoodsFieldCount = int(GoodsField::Count);

// What the window calls each field.
QString GoodsFieldName(GoodsField field);

// For each field the file's column it is read from (from 0), or -1 when none.
using ColumnMapping = std::array<int, GoodsFieldCount>;

// The columns whose titles name a field (as our own exports and the usual spellings do).
ColumnMapping GuessMapping(const QStringList& titles);

// What to do with a category, unit or brand that is not in its parameter list.
enum class MissingListValue { Add, Refuse };

struct ImportError {
    int row;        // the file's row, counted from 1 as a spreadsheet shows it (the titles are row 1)
    QString column; // the file's column title
    QString text;
};

struct ImportGoods {
    NewGoodsEntry entry;
    double price = 0, quantity = 0; // the entry's, as numbers
    std::optional<double> retailPrice;
    std::optional<double> minimumStock;
};

struct ImportPlan {
    QList<ImportGoods> goods;
    QStringList newCategories, newUnits, newBrands; // to add to the lists
    QList<ImportError> errors;                      // none: the plan can be booked
};

// Checks every row below the titles as the goods entry checks one goods: the fields it
// requires present, quantities and prices numbers, texts no longer than an entry box
// takes, the goods number unique without letter case in the file and in the catalogue,
// the list values known (or new ones short enough for their list, when they are to be
// added). Every fault is listed, by row and column.
ImportPlan PlanGoodsImport(const Database& db, const SheetTable& table, const ColumnMapping& mapping,
                           MissingListValue missing);

// Stores a plan without errors in one transaction: the new list values, then every goods
// with its stock value worked out as the goods entry works it out, its retail price and its
// minimum stock.
// All or nothing. Gives the number of goods stored.
int BookGoodsImport(Database& db, const ImportPlan& plan);
