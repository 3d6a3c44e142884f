// bench_stocktaking: a count of the whole shop beside the engine running the same statements
// bare, and the low-stock count at start-up.
//   start: StartCount (the snapshot of every goods) against BEGIN IMMEDIATE, the lock read,
//          the count row and the snapshot's insert as bare statements, then COMMIT;
//   book:  BookCount against its statements bare in one transaction (the count's row, the
//          goods rows read in number order, the adjustments, the goods' update, the sums);
//   list:  LoadGrid of the count's lines against the engine stepping the same statement;
//   low:   LowStockCount on a connection just opened, every goods with a minimum, beside the
//          same count worked out by comparing each goods with its minimum (the scan the
//          index spares).
// Rounds alternate program and floor, each first in turn; each counts every goods, two in three
// of them off by one.
// Usage: bench_stocktaking [goods] [rounds]   (default 1000000 goods, 5 rounds)
// The file goes to the temporary folder (TMPDIR), so put that on the disk to be measured.
#include "BenchSupport.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "MinimumStock.h"
#include "ResultGrid.h"
#include "Schema.h"
#include "StockCount.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <variant>
#include <vector>

namespace {

const QString Key = QStringLiteral("bench-key");
// A fixed moment, the one bareStart writes out as text, so a run does not depend on the clock.
const QDateTime Now(QDate(2026, 12, 26), QTime(14, 0));

using Bare = std::variant<qint64, QByteArray>;

// One statement bare: prepared, bound, stepped to its end, every column read.
long long bare(sqlite3* db, const char* sql, const std::vector<Bare>& params = {})
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK);
    for (size_t i = 0; i < params.size(); ++i) {
        // Placeholders are numbered from 1, so parameter i is bound at i + 1.
        if (const auto* n = std::get_if<qint64>(&params[i]))
            sqlite3_bind_int64(st, int(i + 1), *n);
        else {
            const QByteArray& t = std::get<QByteArray>(params[i]);
            // SQLITE_STATIC spares the copy. The bytes must then outlive the statement, and they
            // do: it is finalized before this function returns, while the caller's params are
            // still alive.
            sqlite3_bind_text(st, int(i + 1), t.constData(), int(t.size()), SQLITE_STATIC);
        }
    }
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        // Takes each value as stored, without a conversion, and drops it; this is the least that a
        // reader of the result must do.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_value(st, c);
    }
    // Finalized before the result is checked, so a failed step does not leave the statement open
    // on the connection. rc still holds what the last step returned.
    sqlite3_finalize(st);
    check(db, rc, SQLITE_DONE);
    // Shows how a bare figure is made up, with the first 70 bytes of each statement. The callers'
    // timers include this printing, so the bare totals grow a little while the variable is set.
    if (qEnvironmentVariableIsSet("BENCH_STATEMENTS"))
        std::printf("    %.3f s  %.70s\n", double(t.nsecsElapsed()) / 1e9, sql);
    return rows;
}

qint64 bareStart(sqlite3* db)
{
    bare(db, "BEGIN IMMEDIATE");
    bare(db, "select ID from pandiansuo where ID = 1");
    // pTiaozheng keeps the highest adjustment number at the start, or 0 when there is none.
    // bookedFigures later uses it to tell the adjustments made after the start from the earlier
    // ones.
    bare(db, "insert into pandian (pRiqi, pShike, pFanwei, pCaozuoyuan, pTiaozheng) values "
             "(?, ?, ?, ?, (select coalesce(max(TID), 0) from kucuntiaozheng))",
         {QByteArray("2026-12-26"), QByteArray("14:00:00"), QByteArray("全部货品"), QByteArray("admin")});
    // Must be read before the next insert, whose lines would replace it as the last row inserted.
    const qint64 count = sqlite3_last_insert_rowid(db);
    // One line for each goods, with its stock at this moment as the expected figure; a null stock
    // is taken as 0.
    bare(db, "insert into pandianhang (PID, phNo, phYingyou) select cast(? as integer), hNo, coalesce(hNum, 0) from Huopin",
         {count});
    bare(db, "COMMIT");
    return count;
}

// Works out the stock after booking for each line. biandong is the change since the start that no
// later adjustment explains, and it is added to the counted figure. Expected 10, counted 9, stock
// now 8 and no later adjustment: biandong = 8 - 10 = -2, hou = 9 - 2 = 7, one less than the
// present stock. Counted 1 would give -1, which is raised to 0. The second placeholder, when 1,
// takes in uncounted lines as counted 0.
const char* const bookedFigures =
    "select b.*, case when b.shipan + b.biandong < 0 then 0 else b.shipan + b.biandong end as hou from ("
    "select p.PID, p.pJzRiqi, p.pJzShijian, p.pJizhangren, p.pYuanyin, l.phNo, h.hName, h.hRukujia, l.phYingyou, "
    "coalesce(l.phShipan, 0) as shipan, coalesce(h.hNum, 0) as qian, coalesce(h.hNum, 0) - l.phYingyou - "
    "(select total(t.tChayi) from kucuntiaozheng t where t.tNo = l.phNo and t.TID > p.pTiaozheng) as biandong "
    "from pandian p join pandianhang l on l.PID = p.PID join Huopin h on h.hNo = l.phNo "
    "where p.PID = ? and (l.phShipan is not null or ? = 1)) b";

void bareBook(sqlite3* db, qint64 count)
{
    // Given to the second placeholder of the line conditions: lines without a counted figure are
    // left out.
    const qint64 zero = 0;
    bare(db, "BEGIN IMMEDIATE");
    bare(db, "select ID from pandiansuo where ID = 1");
    // Comes first among the writes because bookedFigures reads the date, time, name and reason
    // back from this row. Only a count still in state 0 is changed.
    bare(db, "update pandian set pZhuangtai = 1, pJzRiqi = ?, pJzShijian = ?, pJizhangren = ?, pYuanyin = ? "
             "where PID = ? and pZhuangtai = 0",
         {QByteArray("2026-12-26"), QByteArray("14:10:00"), QByteArray("admin"), QByteArray("盘点"), count});
    bare(db, "select ID from Huopin where hNo in (select l.phNo from pandianhang l where l.PID = ? and "
             "(l.phShipan is not null or ? = 1)) order by hNo",
         {count, zero});
    // Has to run before Huopin is updated, since qian is read from the present hNum. Goods whose
    // stock would not change get no row here.
    const QByteArray insert = QByteArray("insert into kucuntiaozheng (tPID, tRiqi, tShijian, tNo, tName, tYingyou, tShipan, "
                                         "tBiandong, tQian, tHou, tChayi, tRukujia, tCaozuoyuan, tYuanyin) "
                                         "select m.PID, m.pJzRiqi, m.pJzShijian, m.phNo, m.hName, m.phYingyou, m.shipan, "
                                         "m.biandong, m.qian, m.hou, m.hou - m.qian, m.hRukujia, m.pJizhangren, m.pYuanyin "
                                         "from (")
                              + bookedFigures + ") m where m.hou <> m.qian order by m.phNo";
    bare(db, insert.constData(), {count, zero});
    // Takes the new stock from the rows just inserted. Goods without such a row fall back to their
    // own hNum and keep it, but jiecun is worked out anew for them too: a cost of 12.5 and a stock
    // of 9 give 112.5.
    bare(db, "update Huopin set hNum = coalesce((select t.tHou from kucuntiaozheng t where t.tPID = ? and t.tNo = Huopin.hNo), hNum), "
             "jiecun = hRukujia * coalesce((select t.tHou from kucuntiaozheng t where t.tPID = ? and t.tNo = Huopin.hNo), hNum, 0) "
             "where hNo in (select l.phNo from pandianhang l where l.PID = ? and (l.phShipan is not null or ? = 1))",
         {count, count, count, zero});
    // This and the two reads after it change nothing: the sums of gains and losses, up to twenty
    // goods that moved during the count, and up to twenty lines whose goods no longer exists. The
    // rows are stepped and dropped.
    bare(db, "select count(*), total(case when tChayi > 0 then tChayi * tRukujia else 0 end), "
             "total(case when tChayi < 0 then -tChayi * tRukujia else 0 end), "
             "total(case when tBiandong <> 0 then 1 else 0 end) from kucuntiaozheng where tPID = ?",
         {count});
    bare(db, "select tNo from kucuntiaozheng where tPID = ? and tBiandong <> 0 order by tNo limit 20", {count});
    bare(db, "select l.phNo from pandianhang l where l.PID = ? and (l.phShipan is not null or ? = 1) and not exists "
             "(select 1 from Huopin h where h.hNo = l.phNo) order by l.phNo limit 20",
         {count, zero});
    bare(db, "COMMIT");
}

// What the operator types, made at once: two goods in three off by one.
void countEverything(Database& db, qint64 count)
{
    // The remainders 0, 1 and 2 become -1, 0 and +1, so an expected 10 is counted as 9, 10 or 11.
    // Both sides call this between their two timed parts, so its cost is in neither.
    db.exec(QStringLiteral("update pandianhang set phShipan = phYingyou + (PHID % 3) - 1 where PID = ?"), {count});
}

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void benchCount(Database& db, int rounds)
{
    Samples start, startFloor, book, bookFloor, startRatio, bookRatio;
    for (int round = 0; round < rounds; ++round) {
        // Filled by the two lambdas through their references, so that the ratios can be formed
        // once both sides have run, whichever went first.
        double started = 0, bookedIn = 0, startedBare = 0, bookedBare = 0;
        qint64 adjusted = 0;
        const auto program = [&] {
            QElapsedTimer t;
            t.start();
            // Each side makes its own count from the stock as it then stands, including what the
            // other side has just booked. So every booking finds fresh differences and does not
            // repeat an earlier one.
            const qint64 count = *StartCount(db, CountScope::All, {}, QStringLiteral("admin"), Now);
            started = seconds(t);
            countEverything(db, count);
            t.start();
            adjusted = BookCount(db, count, {QStringLiteral("admin"), QStringLiteral("盘点"), false, Now}).adjusted;
            bookedIn = seconds(t);
        };
        const auto floor = [&] {
            QElapsedTimer t;
            t.start();
            // The same connection as the program's side, so both work with one page cache and the
            // same settings.
            const qint64 count = bareStart(db.dataFile().handle());
            startedBare = seconds(t);
            countEverything(db, count);
            t.start();
            bareBook(db.dataFile().handle(), count);
            bookedBare = seconds(t);
        };
        // Either side first in turn, so that neither always follows the other's writes.
        if (round % 2 == 0) {
            program();
            floor();
        } else {
            floor();
            program();
        }

        start.add(started);
        startFloor.add(startedBare);
        book.add(bookedIn);
        bookFloor.add(bookedBare);
        startRatio.add(started / startedBare);
        bookRatio.add(bookedIn / bookedBare);
        // The number adjusted comes from BookCount; the bare side does not report its own.
        std::printf("round %d: start %.3f s vs bare %.3f s, book %.3f s vs bare %.3f s (%lld goods adjusted)\n", round + 1,
                    started, startedBare, bookedIn, bookedBare, adjusted);
    }
    PrintSeconds("start a count (StartCount)", start);
    PrintSeconds("start, bare statements", startFloor);
    PrintRatio("start / bare, round by round", startRatio);
    PrintSeconds("book the count (BookCount)", book);
    PrintSeconds("book, bare statements", bookFloor);
    PrintRatio("book / bare, round by round", bookRatio);
}

void benchList(Database& db, int rounds)
{
    // One count serves all the rounds. It is not booked, so the stock stays as benchCount left it.
    const qint64 count = *StartCount(db, CountScope::All, {}, QStringLiteral("admin"), Now);
    countEverything(db, count);
    // Not shown, and no events are processed in the loop, so these figures hold the filling of the
    // grid without any drawing.
    ResultGrid grid;
    Samples program, floor, ratio;
    // The left join keeps lines whose goods has been deleted. The case tests for that first, then
    // for a missing count, so the comparisons after it see only counted lines: 9 against an
    // expected 10 gives 盘亏.
    const QByteArray sql = QByteArray(
        "select l.PHID as ID, l.phNo as 货品编号, h.hName as 货品名称, h.hGuige as 货品规格, l.phYingyou as 应有数量, "
        "l.phShipan as 实盘数量, l.phShipan - l.phYingyou as 差异数量, (l.phShipan - l.phYingyou) * h.hRukujia as 差异金额, "
        "h.hRukujia as 成本价, case when h.ID is null then '已删除' when l.phShipan is null then '未盘' "
        "when l.phShipan > l.phYingyou then '盘盈' when l.phShipan < l.phYingyou then '盘亏' else '相符' end as 结果 "
        "from pandianhang l left join Huopin h on h.hNo = l.phNo where l.PID = ? order by l.phNo");
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        LoadGrid(grid, [&] { return CountLines(db, count); });
        const double loaded = seconds(t);
        t.start();
        bare(db.dataFile().handle(), sql.constData(), {count});
        const double stepped = seconds(t);
        program.add(loaded);
        floor.add(stepped);
        ratio.add(loaded / stepped);
    }
    PrintSeconds("count's lines into the grid (LoadGrid)", program);
    PrintSeconds("the same statement, engine alone", floor);
    PrintRatio("grid / engine, round by round", ratio);
    AbandonCount(db, count);
}

void benchLowCount(const QString& path, int rounds)
{
    Samples index, scan;
    qint64 low = 0, compared = 0;
    for (int round = 0; round < rounds * 4; ++round) {
        {
            // Every measurement gets a connection of its own, because the page cache belongs to
            // the connection and a second query on it would find its pages in memory. The opening
            // itself is not timed. The file cache of the system is not emptied between rounds.
            Database db = OpenDataFile(path, Key);
            QElapsedTimer t;
            t.start();
            low = LowStockCount(db);
            index.add(seconds(t) * 1000);
        }
        {
            Database db = OpenDataFile(path, Key);
            QElapsedTimer t;
            t.start();
            // Compares stock and minimum for each row that has a minimum, without using the stored
            // zDi. A goods with a null stock does not satisfy the comparison and is not counted.
            compared = db.query(QStringLiteral("select count(*) from zuidikucun z join Huopin h on h.hNo = z.zNo "
                                               "where h.hNum <= z.zZuidi")).value(0, 0).toLongLong();
            scan.add(seconds(t) * 1000);
        }
    }
    Database db = OpenDataFile(path, Key);
    // The plan belongs to the statement written out here; if the query behind LowStockCount
    // changes, this text has to follow it.
    const ResultSet plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN select count(*) from zuidikucun where zDi = 1"));
    // The two counts stand side by side so that a difference between them shows in the output.
    std::printf("low-stock count %lld goods (compared one by one: %lld); plan: %s\n", low, compared,
                qPrintable(plan.text(0, QStringLiteral("detail"))));
    std::printf("low-stock count at start-up (first statement on a fresh connection): %.3f ms (%.3f – %.3f)\n",
                index.median(), index.low(), index.high());
    std::printf("the same worked out goods by goods: %.1f ms (%.1f – %.1f)\n", scan.median(), scan.low(), scan.high());
}

// 0 stands for any argument that is not a positive int, and main answers it with the usage line.
int positive(const QString& arg)
{
    bool ok = false;
    const int n = arg.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Placed before any output, since the buffering of a stream can be set only before it is used.
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round as it ends, also into a file
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int goods = args.size() > 0 ? positive(args[0]) : 1000000;
    const int rounds = args.size() > 1 ? positive(args[1]) : 5;
    if (goods == 0 || rounds == 0 || args.size() > 2) {
        std::fprintf(stderr, "usage: bench_stocktaking [goods] [rounds]  (positive numbers)\n");
        return 2;
    }
    // Outlives the connections made inside the try block, so the folder is removed after they are
    // closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench-stocktaking.db"));
        QElapsedTimer t;
        t.start();
        {
            Database created = Database::create(path, Key);
            CreateSchema(created);
            // Must come before the minimums are inserted, as these are selected from the goods it
            // creates.
            FillBenchGoods(created, goods, 10);
            // Every goods with a minimum of 10: those with nothing above the base stock are low.
            created.exec(QStringLiteral("insert into zuidikucun (zNo, zZuidi, zDi) "
                                        "select hNo, 10, case when hNum <= 10 then 1 else 0 end from Huopin"));
        }
        // Stays open while benchLowCount opens connections of its own to the same file; no
        // transaction is left open on it at those points.
        Database db = OpenDataFile(path, Key);
        std::printf("%d goods in %s (built in %.1f s)\n", goods, qPrintable(dir.path()), seconds(t));
        // Measured here before any count has touched the stock, to be set beside the second run at
        // the end.
        benchLowCount(path, rounds);
        benchCount(db, rounds);
        benchList(db, rounds);
        benchLowCount(path, rounds); // after the counts moved a third of the goods up and a third down
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
