// bench_newgoods: what adding one new goods costs (the entry window's number check and
// insert) beside the engine alone doing the same two statements, on a shop of N goods.
// Usage: bench_newgoods [N ...]   (default 1000000 goods; the file goes in $TMPDIR)
#include "BenchSupport.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "NewGoods.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Times adding single goods to a filled shop in two ways on one connection: addAsWindow() through
// the program's functions and EngineFloor through two prepared statements. run() builds the file,
// reopens it and calls measure() twice, first with synchronous off and then with it full. Each
// pass alternates rounds through timedRound(), and the full pass also times SyncFloor, a bare
// write and sync. Goods numbers come from one running counter per pass, since a number already
// taken stops the run.
constexpr int rounds = 15;     // alternated between the two sides
// Each side adds 15 x 40 = 600 goods a pass, so both passes together add 2400, little beside the
// default million.
constexpr int rowsPerRound = 40;

// Apart from the number, these values are repeated as literals in the insert of EngineFloor.
// Change both together, or the two sides no longer store the same row.
NewGoodsEntry entryFor(const QString& number)
{
    return {number, QStringLiteral("衬衫"), QStringLiteral("XL"), QStringLiteral("12.5"), QStringLiteral("男装"),
            QStringLiteral("件"), QStringLiteral("3"), QStringLiteral("北屿"), QString()};
}

// The window's path: the duplicate check, then the insert.
void addAsWindow(Database& db, const QString& number)
{
    // Building the entry is part of the timed work, as is the lookup before the insert.
    const NewGoodsEntry entry = entryFor(number);
    if (GoodsNumberTaken(db, entry.number))
        throw DbError(QStringLiteral("number taken: %1").arg(number));
    AddNewGoods(db, entry);
}

// The engine alone: the same lookup and insert, prepared once, values bound directly.
class EngineFloor {
public:
    // Preparing happens here, outside the timed rounds. Only the number is a parameter; the 37.5
    // in the text is 12.5 x 3, price times quantity.
    explicit EngineFloor(Database& db) : h_(db.dataFile().handle())
    {
        check(h_, sqlite3_prepare_v2(h_, "select hNo from Huopin where hNo = ?", -1, &find_, nullptr), SQLITE_OK);
        check(h_,
              sqlite3_prepare_v2(h_,
                                 "insert into Huopin (hNo, hName, hGuige, hRukujia, hLeibie, hDanwei, hNum, hPinpai, "
                                 "jiecun, hBak) values (?, '衬衫', 'XL', 12.5, '男装', '件', 3, '北屿', 37.5, "
                                 "'有待添加中...')",
                                 -1, &insert_, nullptr),
              SQLITE_OK);
    }
    // The statements must be finalized while the connection is still open, so an object of this
    // class may not outlive the Database it was given.
    ~EngineFloor()
    {
        sqlite3_finalize(find_);
        sqlite3_finalize(insert_);
    }
    // A copy would finalize the same two statements a second time.
    EngineFloor(const EngineFloor&) = delete;
    EngineFloor& operator=(const EngineFloor&) = delete;

    void add(const QString& number)
    {
        const QByteArray no = number.toUtf8();
        // The engine takes its own copy of the text, because the binding stays on the statement
        // after this call returns and the local buffer is gone.
        sqlite3_bind_text(find_, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(find_) == SQLITE_ROW)
            throw DbError(QStringLiteral("number taken: %1").arg(number));
        // A statement that has been stepped refuses new bindings until it is reset, so both are
        // reset for the next call.
        sqlite3_reset(find_);
        sqlite3_bind_text(insert_, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
        // With no transaction open, the insert commits before this step returns, so the cost of
        // the commit falls within the timed call.
        check(h_, sqlite3_step(insert_), SQLITE_DONE);
        sqlite3_reset(insert_);
    }

private:
    // Borrowed from the Database; never closed here.
    sqlite3* h_;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

// A plain file: one small write made durable, the least a committed row can cost.
class SyncFloor {
public:
    explicit SyncFloor(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("cannot write %1").arg(path));
    }
    // The number is ignored; the parameter is there to fit timedRound(). Each call goes back to
    // the start and overwrites the same 4096 bytes, so the file does not grow.
    void add(const QString&)
    {
        static const QByteArray page(4096, 'k');
        file_.seek(0);
        file_.write(page);
        SyncOpenFile(file_);
    }

private:
    QFile file_;
};

// Microseconds a row for one round of rowsPerRound rows.
double timedRound(const std::function<void(const QString&)>& add, const QString& prefix, int* serial)
{
    // The counter advances through the pointer and so carries on over rounds and sides: the first
    // window round takes W0 to W39, the engine round after it E40 to E79. A round of 8 ms gives
    // 8000 us / 40 = 200 us a row.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rowsPerRound; ++i)
        add(prefix + QString::number((*serial)++));
    return double(timer.nsecsElapsed()) / 1e3 / rowsPerRound;
}

void print(const char* what, const Samples& s)
{
    std::printf("  %-34s %9.1f us a row  (median of %d rounds; spread %.1f .. %.1f)\n", what, s.median(), rounds,
                s.low(), s.high());
}

void measure(Database& db, const QString& folder, bool sync)
{
    db.exec(sync ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=OFF"));
    EngineFloor engine(db);
    SyncFloor plain(QDir(folder).filePath(QStringLiteral("sync-floor.bin")));
    Samples window, alone, file, ratio;
    int serial = sync ? 1000000 : 0; // the two passes never reuse a number
    for (int r = 0; r < rounds; ++r) {
        double asWindow = 0, asEngine = 0;
        const auto windowRound = [&] { asWindow = timedRound([&](const QString& n) { addAsWindow(db, n); }, "W", &serial); };
        const auto engineRound = [&] { asEngine = timedRound([&](const QString& n) { engine.add(n); }, "E", &serial); };
        // The side that goes first changes every round, so the growth of the table and the state
        // of the cache do not favour one of them.
        if (r % 2) {
            engineRound();
            windowRound();
        } else {
            windowRound();
            engineRound();
        }
        window.add(asWindow);
        alone.add(asEngine);
        ratio.add(asWindow / asEngine);
        // Timed only with full sync, after both sides of the round; it touches its own file and
        // not the shop.
        if (sync)
            file.add(timedRound([&](const QString& n) { plain.add(n); }, "F", &serial));
    }
    std::printf(" synchronous=%s (each row its own commit)\n",
                sync ? "FULL, as the program runs" : "OFF, no journal sync");
    print("entry window's check and insert:", window);
    print("engine alone, same two statements:", alone);
    if (sync)
        print("plain file, 4 KiB write and sync:", file);
    // The difference is between the two medians, while the ratio is the median of the per-round
    // ratios, so the two figures need not match exactly.
    std::printf("  window over engine: %+.1f us a row; ratio round by round %.2f (%.2f .. %.2f)\n",
                window.median() - alone.median(), ratio.median(), ratio.low(), ratio.high());
}

void run(int count, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bench-%1.db").arg(count));
    QElapsedTimer timer;
    // Read after the block below has ended, so the build time includes letting go of the building
    // connection.
    timer.start();
    {
        Database created = Database::create(path, QStringLiteral("bench-key"));
        CreateSchema(created);
        FillBenchGoods(created, count);
    }
    std::printf("N=%d goods (file built in %.1f s), %d rows a round\n", count, double(timer.nsecsElapsed()) / 1e9,
                rowsPerRound);
    Database db = OpenDataFile(path, QStringLiteral("bench-key"));
    // The pass without sync comes first, so the full pass finds a shop larger by 1200 goods.
    measure(db, folder, false);
    measure(db, folder, true);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::vector<int> counts;
    // All arguments are checked before any file is built, so a typing error in the last one does
    // not cost a long run. Bad usage exits with 2, a failure at work with 1.
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        bool ok = false;
        const int n = arg.toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "usage: bench_newgoods [N ...]  (N a positive number of goods)\n");
            return 2;
        }
        counts.push_back(n);
    }
    if (counts.empty())
        counts = {1000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        for (int n : counts)
            run(n, dir.path());
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
