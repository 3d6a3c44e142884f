#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QDate>
#include <QString>

// The adjustment records booked counts leave, and how their list is filled; each kind is
// kept with its values so that the export can run the list on show again.
struct AdjustmentQuery {
    enum class Kind { All, Day, Range, Goods, Count };

    Kind kind = Kind::All;
    QDate from; // the day of Day, the first day of Range
    QDate to;   // the last day of Range
    QString goodsNo;
    qint64 count = 0;

    static AdjustmentQuery all() { return {}; }
    static AdjustmentQuery day(QDate date) { return {Kind::Day, date, {}, {}, 0}; }
    static AdjustmentQuery range(QDate first, QDate last) { return {Kind::Range, first, last, {}, 0}; }
    static AdjustmentQuery goods(const QString& no) { return {Kind::Goods, {}, {}, no, 0}; }
    static AdjustmentQuery ofCount(qint64 count) { return {Kind::Count, {}, {}, {}, count}; }

    QString sql() const;
    Params params() const;
};

Query RunAdjustmentQuery(const Database& db, const AdjustmentQuery& query);

// The booked counts, newest first: PID, pJzRiqi, pFanwei.
ResultSet BookedCounts(const Database& db);

// What the totals show: the records listed and the value gained and lost (both positive).
struct AdjustmentTotals {
    qint64 records = 0;
    double gained = 0;
    double lost = 0;
};
// Totals of an adjustment list as RunAdjustmentQuery gives it.
AdjustmentTotals TotalsOfAdjustments(const ResultSet& records);
