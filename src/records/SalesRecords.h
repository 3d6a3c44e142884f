#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QDate>

// The five ways the sales records list is filled. Each is kept with its dates, so that
// the export can run the list on show again.
struct SalesQuery {
    enum class Kind { Opening, Day, Range, All, Refresh };

    Kind kind = Kind::Opening;
    QDate from; // the day of Day and Refresh, the first day of Range
    QDate to;   // the last day of Range

    static SalesQuery opening() { return {}; }
    static SalesQuery day(QDate date) { return {Kind::Day, date, {}}; }
    static SalesQuery range(QDate first, QDate last) { return {Kind::Range, first, last}; }
    static SalesQuery all() { return {Kind::All, {}, {}}; }
    static SalesQuery refresh(QDate date) { return {Kind::Refresh, date, {}}; }

    QString sql() const;
    Params params() const;
};

// The sales of the query, with the grid's aliases (SalesGridColumns).
Query RunSalesQuery(const Database& db, const SalesQuery& query);

// Removes one sales record by its number; the goods' stock stays as it is. Gives the
// number of rows removed.
int DeleteSale(Database& db, qint64 xid);

// What the totals labels show: how many records a list holds and the sum of their
// profits as the list shows them.
struct SalesTotals {
    qint64 records = 0;
    double profit = 0;
};

// Totals of a sales list (SalesGridColumns); a null profit counts as 0.
SalesTotals TotalsOf(const ResultSet& sales);

// The number a cell shows for value, read back: value rounded to the 15 significant
// digits of NumberText.
double ShownNumber(double value);
