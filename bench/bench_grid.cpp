// bench_grid: the goods grid beside the engine alone, on the same data file in the same run.
// Usage: bench_grid [--rounds R] [N ...]   (default 7 rounds at 10000 100000 1000000 goods)
//
// Each round times the engine stepping a statement and, right after it, the grid doing
// the same work as a window does (statement, model reset, layout and drawing), so drift
// of the machine moves both sides alike; the ratio is taken round by round. Figures are
// medians with the lowest and highest round. Memory is measured in separate passes, away
// from the timed rounds, because watching it costs time.
#include "BenchSupport.h"
#include "sqlcipher/CipherForm.h"
#include "Columns.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "GoodsQueries.h"
#include "ResultGrid.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#define HAVE_GETRUSAGE 1
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#if __GLIBC_PREREQ(2, 33)
#define HAVE_MALLINFO2 1
#endif
#endif

namespace {

const QString benchKey = QStringLiteral("6b657374726f76612062656e6368206b6579206f662033322062797465732121"); // 64 hex digits
const QString searchColumn = QStringLiteral("hName");
const QString searchText = QStringLiteral("衬衫");

double seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The engine alone: prepare, bind, step and read every column in its own type.
double engineSeconds(sqlite3* db, const QString& sql, const QString& parameter, long long* rows)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<QByteArray> params;
    if (!parameter.isNull())
        params.push_back(parameter.toUtf8());
    *rows = StepEverything(db, sql.toUtf8(), params);
    return seconds(timer);
}

// A query that notes the time at which its rows start to be read.
class NotedRead : public Query::Source {
public:
    NotedRead(Query inner, const QElapsedTimer& timer, double* at) : inner_(std::move(inner)), timer_(timer), at_(at) {}
    ResultSet read() override
    {
        *at_ = seconds(timer_);
        return std::move(inner_).read();
    }

private:
    Query inner_;
    const QElapsedTimer& timer_;
    double* at_;
};

// A load as a window does it: LoadGrid with the query, then one round of events so the
// view lays out and draws. cleared: how long freeing what the grid showed took, measured
// where the query starts to read.
double timedLoad(ResultGrid& grid, const std::function<Query()>& query, double* cleared = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    LoadGrid(grid, [&] {
        if (!cleared)
            return query();
        return Query(std::make_unique<NotedRead>(query(), timer, cleared));
    });
    QCoreApplication::processEvents();
    return seconds(timer);
}

// A connection of the engine's own, on which nothing of ours is registered: its LIKE is
// the engine's.
class PlainConnection {
public:
    PlainConnection(const QString& path, const QString& key)
    {
        check(db_, sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const QByteArray raw = "x'" + key.toLatin1() + "'";
        check(db_, sqlite3_key(db_, raw.constData(), int(raw.size())), SQLITE_OK);
        ApplyCipherForm(db_, NewFileForm);
    }
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;
    ~PlainConnection() { sqlite3_close(db_); }
    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Bytes the allocator has handed out and not had back, or -1 where it cannot say.
double bytesInUse()
{
#ifdef HAVE_MALLINFO2
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

// Pages the process has touched for the first time (minor faults), or -1.
long long pageFaults()
{
#ifdef HAVE_GETRUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
#else
    return -1;
#endif
}

// Memory in use at the start and end of a phase, and the highest seen in between (sampled
// every 200 µs by a second thread, so a shorter spike may be missed).
class MemoryPhase {
public:
    MemoryPhase() : start_(bytesInUse()), peak_(start_), faults_(pageFaults())
    {
        if (start_ >= 0)
            watcher_ = std::thread([this] {
                while (!stop_) {
                    peak_ = std::max(peak_.load(), bytesInUse());
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            });
    }
    ~MemoryPhase() { finish(); }

    void finish()
    {
        if (watcher_.joinable()) {
            stop_ = true;
            watcher_.join();
        }
        end_ = bytesInUse();
        peak_ = std::max(peak_.load(), end_);
        if (faults_ >= 0 && !finished_)
            faults_ = pageFaults() - faults_;
        finished_ = true;
    }

    double start() const { return start_; }
    double end() const { return end_; }
    double peak() const { return peak_; }
    long long faults() const { return faults_; }

private:
    double start_;
    double end_ = 0;
    std::atomic<double> peak_;
    std::atomic<bool> stop_ = false;
    std::thread watcher_;
    long long faults_;
    bool finished_ = false;
};

double mib(double bytes)
{
    return bytes / 1048576.0;
}

void printPhase(const char* what, const MemoryPhase& p, double floor)
{
    std::printf("  %-44s start %6.1f  end %6.1f  peak %6.1f MiB (%+.1f over the empty grid), %lld page faults\n",
                what, mib(p.start()), mib(p.end()), mib(p.peak()), mib(p.peak() - floor), p.faults());
}

struct Timings {
    Samples engineAll, load, loadRatio, reload, reloadRatio, freeShown, engineSearch, search, searchRatio;
    long long found = 0;
};

// The search's floor runs on plain, with the engine's own LIKE: on db it would run ours.
void timeRounds(const Database& db, const PlainConnection& plain, ResultGrid& grid, int rounds, Timings& t)
{
    const QString allSql = QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin order by hNo");
    const QString searchSql = QStringLiteral("select ") + GoodsGridColumns
                            + QStringLiteral(" from Huopin where hName like '%' || ? || '%' order by hName");
    const auto all = [&] { return AllGoods(db); };
    const auto search = [&] { return SearchGoods(db, searchColumn, searchText); };
    long long rows = 0;
    for (int r = 0; r < rounds; ++r) {
        // A first load, over an empty grid.
        const double e1 = engineSeconds(db.dataFile().handle(), allSql, {}, &rows);
        LoadGrid(grid, EmptyGoods(db));
        QCoreApplication::processEvents();
        const double load = timedLoad(grid, all);
        // A re-load over the whole list shown (sort, refresh): freeing it is part of it.
        const double e2 = engineSeconds(db.dataFile().handle(), allSql, {}, &rows);
        double freed = 0;
        const double reload = timedLoad(grid, all, &freed);
        // A search over the whole list shown.
        const double es = engineSeconds(plain.handle(), searchSql, searchText, &t.found);
        const double searched = timedLoad(grid, search);
        t.engineAll.add(e1);
        t.engineAll.add(e2);
        t.load.add(load);
        t.loadRatio.add(load / e1);
        t.reload.add(reload);
        t.reloadRatio.add(reload / e2);
        t.freeShown.add(freed);
        t.engineSearch.add(es);
        t.search.add(searched);
        t.searchRatio.add(searched / es);
    }
}

void measureMemory(const Database& db, ResultGrid& grid, int count)
{
    if (bytesInUse() < 0) {
        std::printf("  memory: not measured on this system\n");
        return;
    }
    const auto all = [&] { return AllGoods(db); };
    LoadGrid(grid, EmptyGoods(db));
    QCoreApplication::processEvents();
    MemoryPhase first;
    LoadGrid(grid, all);
    QCoreApplication::processEvents();
    first.finish();
    const double floor = first.start();
    const double held = first.end() - first.start();

    MemoryPhase reload;
    LoadGrid(grid, all);
    QCoreApplication::processEvents();
    reload.finish();

    MemoryPhase readFirst; // the new result read while the old one is still shown
    LoadGrid(grid, AllGoods(db));
    QCoreApplication::processEvents();
    readFirst.finish();

    MemoryPhase cleared;
    LoadGrid(grid, EmptyGoods(db));
    cleared.finish();

    std::printf("  held by the grid: %.1f MiB, %.1f bytes a cell (%d records x %d fields)\n", mib(held),
                held / (double(count) * grid.columns()), count, grid.columns());
    printPhase("first load", first, floor);
    printPhase("re-load, old list freed first", reload, floor);
    printPhase("re-load, new result read first (old form)", readFirst, floor);
    printPhase("empty list (frees the whole list)", cleared, floor);
    std::printf("  re-load peak over the empty grid: %.2f x one result (old form %.2f x)\n",
                (reload.peak() - floor) / held, (readFirst.peak() - floor) / held);
}

void run(int count, int rounds, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bench-%1.db").arg(count));
    QElapsedTimer timer;
    timer.start();
    {
        Database created = Database::create(path, benchKey);
        CreateSchema(created);
        FillBenchGoods(created, count);
    }
    const double buildSeconds = seconds(timer);
    Database db = OpenDataFile(path, benchKey);
    const PlainConnection plain(path, benchKey);

    ResultGrid grid;
    grid.resize(1000, 600);
    grid.show();
    long long rows = 0;
    engineSeconds(db.dataFile().handle(), QStringLiteral("select * from Huopin"), {}, &rows); // warms the page caches
    engineSeconds(plain.handle(), QStringLiteral("select * from Huopin"), {}, &rows);
    LoadGrid(grid, AllGoods(db)); // and the first drawing
    QCoreApplication::processEvents();

    Timings t;
    timeRounds(db, plain, grid, rounds, t);
    LoadGrid(grid, EmptyGoods(db));
    QCoreApplication::processEvents();

    std::printf("N=%d goods (file built in %.1f s), %d rounds; median (lowest – highest)\n", count, buildSeconds,
                rounds);
    PrintSeconds("engine alone, all goods", t.engineAll);
    PrintSeconds("LoadGrid of all goods, over an empty grid", t.load);
    PrintRatio("  ratio to the engine in the same round", t.loadRatio);
    PrintSeconds("re-load over the list shown", t.reload);
    PrintRatio("  ratio to the engine in the same round", t.reloadRatio);
    PrintSeconds("  of it freeing the list shown", t.freeShown);
    PrintSeconds("engine alone, its own LIKE, search '%衬衫%'", t.engineSearch);
    std::printf("  %-44s %8lld goods\n", "  found", t.found);
    PrintSeconds("search over the list shown", t.search);
    PrintRatio("  ratio to the engine in the same round", t.searchRatio);
    measureMemory(db, grid, count);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::vector<int> counts;
    int rounds = 7;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == u"--rounds" && i + 1 < args.size()) {
            rounds = args[++i].toInt(&ok);
        } else {
            counts.push_back(args[i].toInt(&ok));
            ok = ok && counts.back() > 0;
        }
        if (!ok || rounds < 1) {
            std::fprintf(stderr, "usage: bench_grid [--rounds R] [N ...]  (N a positive number of goods)\n");
            return 2;
        }
    }
    if (counts.empty())
        counts = {10000, 100000, 1000000};

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        for (int n : counts)
            run(n, rounds, dir.path());
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
