// bench_like: our like() beside the engine's own LIKE on the same goods in the same run.
// Usage: bench_like [goods] [cache pages]   (default 1000000 goods; cache -400000, i.e.
// 400 MB, so the figures show the matching rather than the decryption of pages; pass 0
// for the engine's default cache as the program runs it.)
#include "BenchSupport.h"
#include "sqlcipher/CipherForm.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds one encrypted file of goods and opens it twice: through Database for our like(), and
// through openPlain() for the engine's own. The engine turns the LIKE operator into a call of the
// function like(), so the same SQL runs either matcher depending on the connection it is given.
// compare() times such a query on both connections and prints both counts, which shows whether
// they agree. hostile() gives our function alone a pattern that is costly for backtracking.
constexpr int rounds = 15;
const char* const key = "bench-key";

// The engine alone, with its built-in LIKE: a connection on which nothing is registered.
sqlite3* openPlain(const QString& path)
{
    // The order is fixed: the key has to be set before anything reads the file, and the cipher
    // settings have to be in place before the first page is decrypted. Setting the key does not
    // test it; a mismatch shows only when a query first reads.
    sqlite3* h = nullptr;
    check(h, sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    check(h, sqlite3_key(h, key, int(qstrlen(key))), SQLITE_OK);
    ApplyCipherForm(h, NewFileForm);
    return h;
}

// The setting belongs to a connection, not to the file, so main() applies it to both. A negative
// number is a size in KiB, a positive one a count of pages.
void setCache(sqlite3* h, int pages)
{
    if (pages != 0)
        check(h, sqlite3_exec(h, QByteArray("PRAGMA cache_size=" + QByteArray::number(pages)).constData(), nullptr,
                              nullptr, nullptr),
              SQLITE_OK);
}

struct Timed {
    double ms;
    long long value;
};

// One statement with one text parameter, stepped to its single value.
Timed runOnce(sqlite3* h, const char* sql, const QByteArray& a, const QByteArray& b = {})
{
    // The clock covers preparing, binding, stepping and finalizing. For the count queries a single
    // step does the whole scan, since count(*) yields its one row only at the end.
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql, -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, a.constData(), int(a.size()), SQLITE_STATIC);
    // Only the query in hostile() has a second parameter; for the others b stays unused.
    if (sqlite3_bind_parameter_count(st) > 1)
        sqlite3_bind_text(st, 2, b.constData(), int(b.size()), SQLITE_STATIC);
    check(h, sqlite3_step(st), SQLITE_ROW);
    const long long value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return {double(timer.nsecsElapsed()) / 1e6, value};
}

void printRow(const char* what, const Samples& s)
{
    std::printf("  %-34s %9.1f ms  (min %.1f, max %.1f)\n", what, s.median(), s.low(), s.high());
}

// Ours and the engine's in turns, the first of each pair swapped every round.
void compare(const char* title, sqlite3* ours, sqlite3* engine, const char* sql, const QByteArray& text)
{
    Samples oursMs, engineMs, ratio;
    long long oursCount = -1, engineCount = -1;
    runOnce(ours, sql, text); // first touch of the pages, for both alike
    runOnce(engine, sql, text);
    for (int r = 0; r < rounds; ++r) {
        double pair[2] = {0, 0}; // ours, the engine's
        for (int turn = 0; turn < 2; ++turn) {
            // In round 0 turn 0 is ours and turn 1 the engine's; in round 1 the comparison flips
            // and the engine goes first.
            const bool oursNow = (turn == 0) == (r % 2 == 0);
            const Timed t = runOnce(oursNow ? ours : engine, sql, text);
            pair[oursNow ? 0 : 1] = t.ms;
            (oursNow ? oursCount : engineCount) = t.value;
        }
        oursMs.add(pair[0]);
        engineMs.add(pair[1]);
        // Dividing within the round pairs two runs made moments apart, so the median ratio need
        // not equal the ratio of the two medians.
        ratio.add(pair[0] / pair[1]);
    }
    std::printf("%s, \"%s\": %lld found by ours, %lld by the engine\n", title, text.constData(), oursCount,
                engineCount);
    printRow("our like()", oursMs);
    printRow("engine's LIKE (floor)", engineMs);
    std::printf("  %-34s %9.2f     (%.2f – %.2f)\n", "ours / engine, round by round", ratio.median(), ratio.low(),
                ratio.high());
}

// The pattern is twelve times "%a" and then "b", while the text holds no b, so it cannot match. A
// matcher trying every placement of the twelve letters among 40 would face about 5.6 billion of
// them; the length of 100000 shows how our time grows.
void hostile(sqlite3* ours)
{
    QByteArray pattern;
    for (int i = 0; i < 12; ++i)
        pattern += "%a";
    pattern += "b";
    for (const int length : {40, 100000}) {
        const QByteArray text(length, 'a');
        Samples ms;
        long long value = -1;
        for (int r = 0; r < rounds; ++r) {
            // Called as a function, like() takes the pattern first and the text second.
            const Timed t = runOnce(ours, "select like(?, ?)", pattern, text);
            ms.add(t.ms);
            value = t.value;
        }
        std::printf("hostile \"%s\" against %d x \"a\": %lld\n", pattern.constData(), length, value);
        printRow("our like()", ms);
    }
    std::printf("  (the engine's LIKE needs about a minute for 40 x \"a\"; not run here)\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int cachePages = argc > 2 ? std::atoi(argv[2]) : -400000;
    try {
        // Declared before the connection in ours, so it is destroyed after it and the folder goes
        // last.
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench-like.db"));
        {
            // The inner block ends the building connection before the two measured ones are
            // opened.
            Database created = Database::create(path, QString::fromLatin1(key));
            CreateSchema(created);
            FillBenchGoods(created, count);
        }
        Database ours = Database::open(path, QString::fromLatin1(key));
        sqlite3* engine = openPlain(path);
        setCache(ours.dataFile().handle(), cachePages);
        setCache(engine, cachePages);
        std::printf("%d goods, cache_size %d, %d rounds alternated; median and range\n\n", count, cachePages,
                    rounds);
        hostile(ours.dataFile().handle());
        std::printf("\n");
        // The leading % keeps an index from narrowing the search, so every goods row is tested and
        // the time reflects the matching. An underscore in the searched text stands for any one
        // character.
        const char* byNumber = "select count(*) from Huopin where hNo like '%' || ? || '%'";
        const char* byName = "select count(*) from Huopin where hName like '%' || ? || '%'";
        const char* byRemark = "select count(*) from Huopin where hBak like '%' || ? || '%'";
        compare("goods number (ASCII)", ours.dataFile().handle(), engine, byNumber, "p00123");
        compare("goods number (ASCII), with _", ours.dataFile().handle(), engine, byNumber, "12_45");
        compare("name (Chinese)", ours.dataFile().handle(), engine, byName, "T恤12");
        compare("name (Chinese), with _", ours.dataFile().handle(), engine, byName, "衬_1");
        compare("remark (ASCII and Chinese)", ours.dataFile().handle(), engine, byRemark, "sale");
        sqlite3_close(engine);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toUtf8().constData());
        return 1;
    }
    return 0;
}
