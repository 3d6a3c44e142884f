#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// A count of the shelves: a snapshot of the expected stock of the goods it covers, the
// quantities counted (each saved as it is entered, so an unfinished count outlives the
// program), and its booking, which sets the stock to what was counted and leaves an
// adjustment record for every goods whose stock it changed.

enum class CountScope { All, Category, Brand };

// How a count's scope is named in the lists: "全部货品", "类别: 男装", "品牌: 李宁".
QString ScopeText(CountScope scope, const QString& value);

// Starts a count of the goods in scope (value: the category or brand) as they are now.
// Nothing when no goods is in scope; then nothing is stored.
std::optional<qint64> StartCount(Database& db, CountScope scope, const QString& value, const QString& operatorName,
                                 const QDateTime& now);

// The counts neither booked nor abandoned, newest first: PID, pRiqi, pShike, pFanwei, pCaozuoyuan.
ResultSet OpenCounts(const Database& db);
// "盘点 12 (2026-12-26 14:05, 全部货品, admin)" for record r of OpenCounts.
QString CountCaption(const ResultSet& counts, int r);

// The lines of a count by goods number, as the window lists them: the line key, goods
// number, name, specification, expected, counted, difference, its value at the cost price,
// the cost price and the outcome (盘盈, 盘亏, 相符, 未盘, 已删除).
Query CountLines(const Database& db, qint64 count);
// The one line of that goods, with the same fields; no record when it is not in the count.
ResultSet CountLine(const Database& db, qint64 count, const QString& goodsNo);

// One line's figures, for the totals.
struct LineFigures {
    double expected = 0;
    std::optional<double> counted;
    double price = 0;
};

// What a count comes to so far: lines, lines counted, and the value gained and lost at the
// cost price (both as positive sums).
struct CountTotals {
    qint64 lines = 0;
    qint64 counted = 0;
    double gained = 0;
    double lost = 0;

    void add(const LineFigures& line, int sign = 1);
    // One line changed from before to after.
    void replace(const LineFigures& before, const LineFigures& after)
    {
        add(before, -1);
        add(after);
    }
};
CountTotals TotalsOfCount(const Database& db, qint64 count);

enum class EntryOutcome { Entered, CountClosed, NotInCount, UnknownGoods };

struct CountEntry {
    EntryOutcome outcome = EntryOutcome::Entered;
    LineFigures before;
    LineFigures after;
    ResultSet line; // CountLine after the entry
};

// A scan: one more of the goods counted. The goods number as the sales window takes it
// (letter case aside). Nothing stored unless Entered.
CountEntry ScanGoods(Database& db, qint64 count, const QString& goodsNo);
// A typed quantity (at least 0) in place of what was counted.
CountEntry SetCounted(Database& db, qint64 count, const QString& goodsNo, double quantity);

// The goods numbers of the lines to be booked whose stock moved since the count started
// (sales, purchases, an edit; adjustments of other counts aside), at most `most` of them.
QStringList MovedGoods(const Database& db, qint64 count, bool uncountedAsZero, int most);

struct BookingRequest {
    QString operatorName;
    QString reason;
    bool uncountedAsZero = false; // else goods not counted are left as they are
    QDateTime now;
};

struct CountBooking {
    enum class Outcome { Booked, AlreadyBooked, Abandoned, Gone };
    Outcome outcome = Outcome::Booked;
    qint64 adjusted = 0; // goods whose stock changed, one adjustment record each
    double gained = 0;
    double lost = 0;
    qint64 moved = 0; // of the adjusted goods, those that were sold or bought meanwhile
    QStringList movedGoods; // the first of them
    QStringList goneGoods;  // counted, but deleted from the catalogue since: not booked
};

// Books a count in one transaction, with the goods rows locked: every goods booked gets the
// stock counted plus what was sold and bought of it since the count started (never below
// 0), and jiecun = hRukujia x that stock. Throws DbError, after which nothing is stored.
CountBooking BookCount(Database& db, qint64 count, const BookingRequest& request);

// Drops an open count and its lines; false when it was booked or abandoned already.
bool AbandonCount(Database& db, qint64 count);
