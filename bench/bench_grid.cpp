// bench_grid: how much the goods grid adds to the engine's own work on a large shop.
// Usage: bench_grid [N ...]   (default 10000 100000 1000000 goods)
#include "Columns.h"
#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "ResultGrid.h"
#include "Schema.h"
#include "SortOptions.h"
#include "Transaction.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#define HAVE_GETRUSAGE 1
#endif

namespace {

constexpr int repeats = 3; // the best of a few passes, so a stray pause does not count
volatile double readSink = 0;

const QString allGoods = QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin order by hNo");

// Peak resident size of the process in bytes, or -1 where the system cannot say.
double peakBytes()
{
#ifdef HAVE_GETRUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return double(usage.ru_maxrss);
#else
    return double(usage.ru_maxrss) * 1024.0;
#endif
#else
    return -1;
#endif
}

void check(sqlite3* db, int rc, int expected)
{
    if (rc != expected)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)), rc);
}

// Goods with names, categories and prices varied enough that sorting and searching work
// as on a real shop; one in three has no remark.
void fillShop(Database& db, int count)
{
    static const char* const kinds[] = {"衬衫", "T恤", "牛仔裤", "连衣裙", "外套", "卫衣", "短裤", "夹克", "针织衫"};
    static const char* const styles[] = {"纯棉", "修身", "宽松", "商务", "休闲", "加绒", "高腰"};
    static const char* const categories[] = {"男装", "女装", "童装", "鞋类", "配饰"};
    static const char* const brands[] = {"青岚衣舍", "北屿", "溪禾", "暮云裳", "跃岭"};
    static const char* const sizes[] = {"S", "M", "L", "XL", "XXL 黑色", "均码"};

    sqlite3* h = db.handle();
    sqlite3_stmt* st = nullptr;
    const char* sql = "insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, hBak, jiecun) "
                      "values (?, ?, ?, ?, '件', ?, ?, ?, ?, ?)";
    check(h, sqlite3_prepare_v2(h, sql, -1, &st, nullptr), SQLITE_OK);
    Transaction tx(db);
    for (int i = 0; i < count; ++i) {
        const QByteArray no = QStringLiteral("HP%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        const QByteArray name = QByteArray(styles[i % 7]) + kinds[(i / 7) % 9] + QByteArray::number(i % 1000);
        const double num = i % 120;
        const double price = 5 + (i * 37 % 50000) / 100.0;
        sqlite3_bind_text(st, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, categories[i % 5], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, sizes[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, brands[(i / 5) % 5], -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 6, num);
        sqlite3_bind_double(st, 7, price);
        if (i % 3)
            sqlite3_bind_text(st, 8, "有待添加中...", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(st, 8);
        sqlite3_bind_double(st, 9, num * price);
        check(h, sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    tx.commit();
}

// The engine alone: prepare, step and read every column in its own type.
double engineSeconds(const Database& db, long long* rows)
{
    sqlite3* h = db.handle();
    QElapsedTimer timer;
    timer.start();
    const QByteArray sql = allGoods.toUtf8();
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK);
    const int columns = sqlite3_column_count(st);
    long long seen = 0;
    double sum = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++seen;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sum += double(sqlite3_column_int64(st, c));
                break;
            case SQLITE_FLOAT:
                sum += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_text(st, c)[0] + sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    check(h, rc, SQLITE_DONE);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    readSink = sum; // keeps the reads from being optimised away
    *rows = seen;
    return seconds;
}

struct LoadTimes {
    double query = 1e300; // the statement into a ResultSet
    double reset = 1e300; // LoadGrid: model reset and column sizes
    double events = 1e300; // layout and drawing
    double total = 1e300;

    void keepBest(const LoadTimes& t)
    {
        if (t.total < total)
            *this = t;
    }
};

// A load as a window does it: the statement, the model reset, and one round of events so
// the view lays out and draws.
template <typename Query> LoadTimes timedLoad(ResultGrid& grid, Query query)
{
    LoadTimes t;
    QElapsedTimer timer;
    timer.start();
    ResultSet result = query();
    const qint64 read = timer.nsecsElapsed();
    LoadGrid(grid, std::move(result));
    const qint64 loaded = timer.nsecsElapsed();
    QCoreApplication::processEvents();
    const qint64 drawn = timer.nsecsElapsed();
    t.query = double(read) / 1e9;
    t.reset = double(loaded - read) / 1e9;
    t.events = double(drawn - loaded) / 1e9;
    t.total = double(drawn) / 1e9;
    return t;
}

void run(int count, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bench-%1.db").arg(count));
    QElapsedTimer timer;
    timer.start();
    {
        Database created = Database::create(path, QStringLiteral("bench-key"));
        CreateSchema(created);
        fillShop(created, count);
    }
    const double buildSeconds = double(timer.nsecsElapsed()) / 1e9;
    Database db = OpenDataFile(path, QStringLiteral("bench-key"));

    long long rows = 0;
    engineSeconds(db, &rows); // warms the page cache for both sides alike
    double engine = 1e300;
    for (int i = 0; i < repeats; ++i)
        engine = std::min(engine, engineSeconds(db, &rows));

    ResultGrid grid;
    grid.resize(1000, 600);
    grid.show();
    QCoreApplication::processEvents();
    const double peakBefore = peakBytes();
    LoadTimes load;
    for (int i = 0; i < repeats; ++i) {
        LoadGrid(grid, EmptyGoods(db)); // the previous result goes before the next is read
        load.keepBest(timedLoad(grid, [&] { return db.query(allGoods); }));
    }
    const double peakAfter = peakBytes();
    const int shown = grid.rows() - 1;

    LoadTimes search;
    for (int i = 0; i < repeats; ++i) {
        LoadGrid(grid, EmptyGoods(db));
        search.keepBest(
            timedLoad(grid, [&] { return SearchGoods(db, QStringLiteral("hName"), QStringLiteral("衬衫")); }));
    }
    const int found = grid.rows() - 1;

    std::printf("N=%d (file built in %.1f s)\n", count, buildSeconds);
    std::printf("  engine alone:          %8.4f s  (%lld rows)\n", engine, rows);
    std::printf("  LoadGrid:              %8.4f s  (%d rows)  ratio %.2f\n", load.total, shown, load.total / engine);
    std::printf("    statement %.4f s, model reset %.4f s, layout and drawing %.4f s\n", load.query, load.reset,
                load.events);
    std::printf("  search '%%衬衫%%':        %8.4f s  (%d found)\n", search.total, found);
    if (peakAfter >= 0)
        std::printf("  peak memory %.1f MiB; grid load raised it by %.0f bytes a row\n", peakAfter / 1048576.0,
                    std::max(0.0, peakAfter - peakBefore) / count);
    else
        std::printf("  peak memory: not measured on this system\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FillSortOptions();

    std::vector<int> counts;
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        bool ok = false;
        const int n = arg.toInt(&ok);
        if (!ok || n < 1) {
            std::fprintf(stderr, "usage: bench_grid [N ...]  (N a positive number of goods)\n");
            return 2;
        }
        counts.push_back(n);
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
            run(n, dir.path());
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
