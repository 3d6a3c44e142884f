// bench_stock: what the sale's booking and the stock view cost on a large shop, each beside
// its floor on the same file in the same run.
//   bookings: BookSale against the same statements run bare in one transaction each (prepared
//             once, and prepared for every booking), alternated; xSync calls counted by a VFS shim.
//   stock view: LoadGrid of the stock list against the engine stepping the same statement,
//             with the goods list beside it for comparison.
// Usage: bench_stock [goods] [bookings]   (default 1000000 goods, 1000 bookings of each kind)
// The file goes to the temporary folder (TMPDIR), so put that on the disk to be measured.
#include "BenchSupport.h"
#include "Columns.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "GoodsQueries.h"
#include "ResultGrid.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "StockQueries.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// ---- journal syncs: a VFS that forwards everything and counts xSync per file kind ----

struct SyncCounts {
    // Syncs of every file not opened as the main database, so a temporary file counts here
    // together with the rollback journal.
    long long journal = 0;
    long long database = 0;
    // Deletes for which the engine also asked for a sync of the folder. total() leaves them out,
    // because they reach the disk through xDelete and not through xSync.
    long long dirSyncDeletes = 0;
    long long total() const { return journal + database; }
};

// Running totals for the whole process, not reset between bookings. benchBookings copies them
// before a booking and adds the difference afterwards to the kind that ran.
SyncCounts syncs;
sqlite3_vfs* baseVfs = nullptr;
sqlite3_vfs countingVfs;
sqlite3_io_methods countingMethods;

// base has to stay the first member: SQLite hands back a sqlite3_file pointer, and the casts to
// CountingFile rely on both having the same address. The real file is a separate block because its
// size, szOsFile of the base VFS, is known only at run time.
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool journal;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<CountingFile*>(f)->real;
}

int countingSync(sqlite3_file* f, int flags)
{
    // Counted before it is forwarded, so a sync that fails is counted as well.
    auto* file = reinterpret_cast<CountingFile*>(f);
    ++(file->journal ? syncs.journal : syncs.database);
    return file->real->pMethods->xSync(file->real, flags);
}

// Frees only the block that countingOpen allocated for the real file. The CountingFile around it
// is memory of the engine, which must not be freed here. The result of the real close is kept
// until the block is gone.
int countingClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}

// Fills the one method table shared by all files of the shim. The copied members expect the real
// file, not a CountingFile, so each version 1 method has to be replaced by a forwarder; one left
// as copied would read the wrong struct. The forwarders look up the table of their own real file,
// so files whose real tables differ still reach the right methods.
void buildMethods(const sqlite3_io_methods* real)
{
    countingMethods = *real;
    countingMethods.xClose = countingClose;
    countingMethods.xSync = countingSync;
    countingMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
    };
    countingMethods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
    };
    countingMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return realOf(f)->pMethods->xTruncate(realOf(f), s); };
    countingMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return realOf(f)->pMethods->xFileSize(realOf(f), s); };
    countingMethods.xLock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
    countingMethods.xUnlock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
    countingMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r);
    };
    countingMethods.xFileControl = [](sqlite3_file* f, int op, void* a) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, a);
    };
    countingMethods.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    countingMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
    };
    // No shared memory or memory mapping: the file is used in rollback-journal mode.
    countingMethods.iVersion = 1;
    // With version 1 SQLite does not look for these members. Clearing them also drops the copied
    // pointers, which would be handed a CountingFile if they were called.
    countingMethods.xShmMap = nullptr;
    countingMethods.xShmLock = nullptr;
    countingMethods.xShmBarrier = nullptr;
    countingMethods.xShmUnmap = nullptr;
    countingMethods.xFetch = nullptr;
    countingMethods.xUnfetch = nullptr;
}

int countingOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<CountingFile*>(f);
    // SQLite calls xClose after a failed open only if pMethods is set. Null until the last step
    // means that each early return below leaves nothing for the engine to close.
    file->base.pMethods = nullptr;
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(baseVfs->szOsFile));
    if (!file->real)
        return SQLITE_NOMEM;
    // Zeroed so that the pMethods test after xOpen reads null, not leftover memory, when the base
    // VFS does not set it.
    std::fill_n(reinterpret_cast<char*>(file->real), baseVfs->szOsFile, 0);
    const int rc = baseVfs->xOpen(baseVfs, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) {
        sqlite3_free(file->real);
        return rc;
    }
    // Whatever lacks the main database flag is taken as journal, which decides the counter that
    // countingSync raises.
    file->journal = (flags & SQLITE_OPEN_MAIN_DB) == 0;
    // countingMethods is a global and so starts zeroed; a null xSync therefore means that the
    // table has not been built yet. The first file opened supplies the table to copy.
    if (countingMethods.xSync == nullptr)
        buildMethods(file->real->pMethods);
    file->base.pMethods = &countingMethods;
    return SQLITE_OK;
}

// Has to run before the first database is opened, since a connection keeps the VFS it was opened
// with. The base VFS is looked up first; after the registration below the same lookup would return
// the shim itself.
void installCountingVfs()
{
    baseVfs = sqlite3_vfs_find(nullptr);
    // Members not replaced below, such as randomness, sleep and time, remain the functions of the
    // base VFS and are called directly.
    countingVfs = *baseVfs;
    countingVfs.zName = "counting";
    // The engine allocates this many bytes for each file it opens, which is room for the wrapper
    // only; countingOpen adds the block for the real file.
    countingVfs.szOsFile = int(sizeof(CountingFile));
    countingVfs.xOpen = countingOpen;
    countingVfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        if (syncDir)
            ++syncs.dirSyncDeletes;
        return baseVfs->xDelete(baseVfs, name, syncDir);
    };
    countingVfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* r) { return baseVfs->xAccess(baseVfs, n, f, r); };
    countingVfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
        return baseVfs->xFullPathname(baseVfs, n, size, out);
    };
    // The base VFS still finds its own pAppData, because the forwarders pass baseVfs on and not
    // the shim.
    countingVfs.pAppData = nullptr;
    sqlite3_vfs_register(&countingVfs, 1); // the default from here on, so Database::open uses it
}

// ---- figures ----

double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// ---- bookings ----

// The goods sold by booking n: spread over the whole file, so the lookups find cold pages too.
int goodsOf(int n, int goods)
{
    // The product is widened first: as an int it would overflow from n = 271182 on. With 1000000
    // goods, n = 1 gives 7919 and n = 127 gives 1005713 % 1000000 = 5713. 7919 is prime, so unless
    // goods is a multiple of it, no goods comes up twice before all have had their turn.
    return int((long long)n * 7919 % goods);
}

SaleEntry saleOf(int goods)
{
    SaleEntry e;
    e.date = QDate(2024, 3, 5);
    e.goodsNo = BenchGoodsNumber(goods);
    e.name = QStringLiteral("衬衫");
    e.category = QStringLiteral("男装");
    e.unit = QStringLiteral("件");
    // These prices fix the profit that BareBooking binds as a constant: 20 - 12.5 = 7.5 for the
    // one piece sold. Change them together.
    e.costPrice = QStringLiteral("12.5");
    e.salePrice = QStringLiteral("20");
    e.quantity = QStringLiteral("1");
    return e;
}

// The same statements as BookSale, prepared once and bound directly: the engine's own cost.
class BareBooking {
public:
    // reprepare: every booking prepares its statements anew, as the program's layer does.
    BareBooking(sqlite3* db, bool reprepare) : db_(db), reprepare_(reprepare) { prepare(); }
    ~BareBooking() { finalize(); }
    // A copy would hold the same statement pointers and finalize them a second time.
    BareBooking(const BareBooking&) = delete;
    BareBooking& operator=(const BareBooking&) = delete;

    // Runs the statements by their position in st_, which is the order of the list in prepare():
    // begin, find, insert, update, commit. The goods must exist, since the find is expected to
    // return a row.
    void book(const SaleEntry& e)
    {
        if (reprepare_) {
            finalize();
            prepare();
        }
        run(st_[0]);
        const QByteArray no = e.goodsNo.toUtf8();
        sqlite3_stmt* find = st_[1];
        text(find, 1, no);
        check(db_, sqlite3_step(find), SQLITE_ROW);
        // Column 0 of the goods row is what the update below compares with ID, so ID has to remain
        // the first column of Huopin.
        const sqlite3_int64 id = sqlite3_column_int64(find, 0);
        // The find stopped on a row and not at its end, so it is still reading. Left that way it
        // would hold the shared lock beyond the COMMIT, and it could not be bound again for the
        // next booking.
        sqlite3_reset(find);

        sqlite3_stmt* insert = st_[2];
        // In the order of the columns named in the insert; value i goes to placeholder i + 1,
        // since SQLite counts them from 1.
        const QByteArray values[] = {e.quantity.toUtf8(),  e.date.toString(Qt::ISODate).toUtf8(),
                                     no,                   e.name.toUtf8(),
                                     e.category.toUtf8(),  e.costPrice.toUtf8(),
                                     e.salePrice.toUtf8(), e.unit.toUtf8(),
                                     QByteArray("7.5")};
        for (int i = 0; i < 9; ++i)
            text(insert, i + 1, values[i]);
        run(insert);

        sqlite3_stmt* update = st_[3];
        // Constant figures that agree with each other, 999 x 12.5 = 12487.5. They are not worked
        // out from the row just read, so the floor holds the cost of the write without the
        // arithmetic.
        text(update, 1, "999");
        text(update, 2, "12487.5");
        sqlite3_bind_int64(update, 3, id);
        run(update);
        run(st_[4]);
    }

private:
    // Appends to st_, so it must be empty beforehand, as it is in the constructor and after
    // finalize(). Otherwise the fixed positions used by book() would still point to the old
    // statements.
    void prepare()
    {
        for (const char* sql : {"BEGIN IMMEDIATE", "select * from Huopin where hNo = ?",
                                "insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                                "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                "update Huopin set hNum = ?, jiecun = ? where ID = ?", "COMMIT"}) {
            sqlite3_stmt* st = nullptr;
            check(db_, sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK);
            st_.push_back(st);
        }
    }
    void finalize()
    {
        for (sqlite3_stmt* st : st_)
            sqlite3_finalize(st);
        st_.clear();
    }
    void text(sqlite3_stmt* st, int i, const QByteArray& v)
    {
        // SQLITE_TRANSIENT makes the engine copy the bytes. That is needed for the literals passed
        // by book(), whose temporary QByteArray is gone before the statement is stepped.
        sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void run(sqlite3_stmt* st)
    {
        check(db_, sqlite3_step(st), SQLITE_DONE);
        // Makes the statement ready to be bound and stepped again by the next booking.
        sqlite3_reset(st);
    }

    sqlite3* db_;
    bool reprepare_;
    std::vector<sqlite3_stmt*> st_;
};

// The parameters only fill the placeholders: explaining a statement does not run it, so nothing is
// updated or inserted here.
void printPlans(const Database& db)
{
    struct Plan {
        const char* sql;
        Params params;
    };
    const Plan plans[] = {
        {"select * from Huopin where hNo = ?", {QStringLiteral("HP0000001")}},
        {"update Huopin set hNum = ?, jiecun = ? where ID = ?", {1, 1, 1}},
        {"insert into xiaoshoujilu (xNum, xshijian, xNo) values (?, ?, ?)", {1, QStringLiteral("2024-03-05"), QStringLiteral("x")}},
    };
    std::printf("query plans\n");
    for (const Plan& p : plans) {
        const ResultSet plan = db.query(QStringLiteral("explain query plan ") + QString::fromUtf8(p.sql), p.params);
        // An insert of plain values searches no table and can come back without a plan row.
        if (plan.isEmpty())
            std::printf("  %s\n    (no table access)\n", p.sql);
        for (int r = 0; r < plan.recordCount(); ++r)
            std::printf("  %s\n    %s\n", p.sql, qPrintable(plan.value(r, QStringLiteral("detail")).toString()));
    }
}

struct Percentiles {
    double median = 0, p10 = 0, p90 = 0;
};

// Takes a copy, so the times kept for each kind stay as they were and can be used again for the
// closing ratios.
Percentiles percentilesOf(std::vector<double> v)
{
    const Samples s(std::move(v));
    return {s.at(0.5), s.at(0.1), s.at(0.9)};
}

// One booking of each kind in turn, the order rotated every round, each timed on its own:
// the disk's pauses fall on every kind alike and the medians pass them by.
void benchBookings(Database& db, int goods, int bookings, const char* what)
{
    // Both bare kinds use the connection of the program itself, so all three kinds share one page
    // cache and the same settings. The first preparation happens here, outside the timing.
    BareBooking once(db.dataFile().handle(), false);
    BareBooking each(db.dataFile().handle(), true);
    struct Kind {
        const char* name;
        std::function<void(const SaleEntry&)> book;
        std::vector<double> times;
        SyncCounts syncs;
    };
    Kind kinds[] = {
        {"BookSale", [&](const SaleEntry& e) {
             // Any other outcome ends the run, so that a booking that wrote nothing is not timed
             // as a cheap one.
             if (BookSale(db, e) != BookingOutcome::Booked)
                 throw DbError(QStringLiteral("goods missing"));
         }, {}, {}},
        {"bare, prepared once", [&](const SaleEntry& e) { once.book(e); }, {}, {}},
        {"bare, prepared each time", [&](const SaleEntry& e) { each.book(e); }, {}, {}},
    };
    constexpr int kindCount = 3;
    int n = 0;
    std::vector<double> ratios;
    for (int i = 0; i < bookings; ++i) {
        for (int k = 0; k < kindCount; ++k) {
            // Round 0 runs the kinds as 0, 1, 2, round 1 as 1, 2, 0 and round 2 as 2, 0, 1.
            Kind& kind = kinds[(i + k) % kindCount];
            // n moves on with each booking and not with each round, so a kind does not find the
            // goods row already read by the one before it. The sale is built before the timer
            // starts.
            const SaleEntry sale = saleOf(goodsOf(n++, goods));
            const SyncCounts before = syncs;
            QElapsedTimer t;
            t.start();
            kind.book(sale);
            kind.times.push_back(seconds(t));
            kind.syncs.journal += syncs.journal - before.journal;
            kind.syncs.database += syncs.database - before.database;
            kind.syncs.dirSyncDeletes += syncs.dirSyncDeletes - before.dirSyncDeletes;
        }
        // Both times belong to round i, as the inner loop has run every kind once by now.
        ratios.push_back(kinds[0].times.back() / kinds[1].times.back());
    }
    std::printf("bookings, %s: %d of each kind, alternated one by one\n", what, bookings);
    for (const Kind& kind : kinds) {
        const Percentiles p = percentilesOf(kind.times);
        std::printf("  %-25s median %7.3f ms a booking  (10%%..90%%: %.3f .. %.3f); xSync %.2f a booking "
                    "(journal %.2f, data file %.2f, folder-synced deletes %.2f)\n",
                    kind.name, p.median * 1e3, p.p10 * 1e3, p.p90 * 1e3, kind.syncs.total() / double(bookings),
                    kind.syncs.journal / double(bookings), kind.syncs.database / double(bookings),
                    kind.syncs.dirSyncDeletes / double(bookings));
    }
    // The ratio of the medians and the median of the ratios can differ. Times of 2, 4, 9 against
    // 1, 4, 3 have medians 4 and 3, a ratio of 1.33, while the single ratios 2, 1, 3 have the
    // median 2.
    const Percentiles real = percentilesOf(kinds[0].times), floor = percentilesOf(kinds[1].times);
    const Percentiles each_ = percentilesOf(kinds[2].times), pairs = percentilesOf(ratios);
    std::printf("  BookSale / prepared once:  %.3f  (booking by booking: median %.3f, 10%%..90%% %.3f .. %.3f)\n",
                real.median / floor.median, pairs.median, pairs.p10, pairs.p90);
    std::printf("  BookSale / prepared each time: %.3f\n", real.median / each_.median);
}

// ---- stock view ----


// The engine alone: prepare, step and read every column in its own type.
double engineSeconds(const Database& db, const QString& sql, long long* rows)
{
    QElapsedTimer timer;
    timer.start();
    *rows = StepEverything(db.dataFile().handle(), sql.toUtf8());
    return seconds(timer);
}

// A load as the window does it: the statement, LoadGrid, and one round of events to draw.
double loadSeconds(ResultGrid& grid, const Database& db, const std::function<Query()>& query)
{
    LoadGrid(grid, EmptyStock(db)); // the previous result goes before the next is read
    // Works off the events left by the empty load, so that their drawing is not charged to the
    // load measured next.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    // query() is called inside the timed part, so the cost of the statement belongs to the figure.
    LoadGrid(grid, query());
    QCoreApplication::processEvents();
    return seconds(timer);
}

void benchStockView(const Database& db)
{
    constexpr int rounds = 5;
    const QString stockSql = QStringLiteral("select ") + StockGridColumns + QStringLiteral(" from Huopin order by hNo");
    const QString goodsSql = QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin order by hNo");
    ResultGrid grid;
    grid.resize(700, 500);
    // A hidden widget gets no paint events, and the loads would then be timed without any drawing.
    grid.show();
    QCoreApplication::processEvents();
    // Overwritten by every engine run. Both statements read all of Huopin without a condition, so
    // whichever ran last gives the number of goods.
    long long rows = 0;
    engineSeconds(db, goodsSql, &rows); // warms the page cache for every side alike
    std::vector<double> stockEngine, stockLoad, goodsEngine, goodsLoad, stockRatio, goodsRatio;
    for (int r = 0; r < rounds; ++r) {
        stockEngine.push_back(engineSeconds(db, stockSql, &rows));
        stockLoad.push_back(loadSeconds(grid, db, [&] { return AllStock(db); }));
        goodsEngine.push_back(engineSeconds(db, goodsSql, &rows));
        goodsLoad.push_back(loadSeconds(grid, db, [&] { return AllGoods(db); }));
        stockRatio.push_back(stockLoad.back() / stockEngine.back());
        goodsRatio.push_back(goodsLoad.back() / goodsEngine.back());
    }
    const auto line = [](const char* what, const std::vector<double>& v) {
        const Samples s(v);
        std::printf("  %-26s %8.3f s  (rounds %.3f .. %.3f)\n", what, s.median(), s.low(), s.high());
    };
    const auto ratio = [](const char* what, const std::vector<double>& v) {
        const Samples s(v);
        std::printf("  %-26s %8.2f    (rounds %.2f .. %.2f)\n", what, s.median(), s.low(), s.high());
    };
    std::printf("stock view: %lld goods, %d rounds, alternated\n", rows, rounds);
    line("engine, stock list", stockEngine);
    line("stock view load", stockLoad);
    ratio("stock view / engine", stockRatio);
    line("engine, goods list", goodsEngine);
    line("goods list load", goodsLoad);
    ratio("goods list / engine", goodsRatio);
    QElapsedTimer t;
    t.start();
    // A single run without a floor beside it, made after the rounds above have read the whole
    // table.
    const ResultSet found = SearchStock(db, QStringLiteral("99999"));
    std::printf("  number search '99999':    %8.3f s  (%d found)\n", seconds(t), found.recordCount());
}

// Returns 0 for whatever main should refuse: "12x", "-5", "0", and also "3000000000", which does
// not fit an int.
int positive(const QString& arg)
{
    bool ok = false;
    const int n = arg.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before QApplication is constructed, which picks the platform plugin. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read after QApplication has taken out the options meant for Qt itself; mid(1) drops the
    // program's name.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int goods = args.size() > 0 ? positive(args[0]) : 1000000;
    const int bookings = args.size() > 1 ? positive(args[1]) : 1000;
    if (goods == 0 || bookings == 0 || args.size() > 2) {
        std::fprintf(stderr, "usage: bench_stock [goods] [bookings]  (positive numbers)\n");
        return 2;
    }
    // Declared outside the try block, so the connections inside are closed before the folder is
    // removed with the file in it.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    installCountingVfs();
    try {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench-stock.db"));
        QElapsedTimer t;
        t.start();
        {
            // The inner block destroys this connection before the file is opened again, so the
            // figures come from a connection that did not build the data.
            Database created = Database::create(path, QStringLiteral("bench-key"));
            CreateSchema(created);
            FillBenchGoods(created, goods, 1000);
        }
        Database db = OpenDataFile(path, QStringLiteral("bench-key"));
        std::printf("%d goods in %s (built in %.1f s)\n", goods, qPrintable(dir.path()), seconds(t));
        printPlans(db);
        benchBookings(db, goods, bookings, "as the program runs (synchronous=FULL)");
        // The same without waiting for the disk: what the code itself adds, free of the disk's noise.
        db.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        // SQLite makes no xSync calls for commits in this mode, so those columns should fall to
        // zero. Numbering starts again at 0, so the same goods are sold as in the first pass.
        benchBookings(db, goods, bookings, "without syncs (synchronous=OFF)");
        db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        benchStockView(db);
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
