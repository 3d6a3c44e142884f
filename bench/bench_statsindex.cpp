// bench_statsindex: the sales statistics over three years and over a month on the shared
// benchmark shop (bench/BenchSupport: 50,000 goods, a thousand sales a day from 2024-01-01),
// rounds alternated. A data file with the statistics' covering indexes beside a copy without
// them, and what the indexes cost a sale booking and the file. A server's whole figures beside
// the engine alone (libpq running the same statements, rows left in its results); its goods
// sold over three years by this version's statement beside the previous version's (grouped
// by the numbers' text, folded by a second grouping, under the server's default work_mem).
//
//   scripts/test-server.sh start /tmp/kestrova-bench durable
//   KESTROVA_TEST_SERVER=/tmp/kestrova-bench build/bin/bench_statsindex [sales] [rounds] [server]
//   (server: the server's figures alone)
#include "BareLibPq.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "Database.h"
#include "DbError.h"
#include "Installation.h"
#include "SaleBooking.h"
#include "SalesStatistics.h"
#include "Schema.h"
#include "ShopCopy.h"
#include "Transaction.h"
#include "postgres/Dialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The copy without indexes is made from the finished file byte for byte, so this one key opens
// both data files.
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// These names must match the indexes CreateSchema makes: they are dropped without "if exists", so
// a name that is not there is an error to the engine.
const QStringList statisticsIndexes = {QStringLiteral("xiaoshoujilu_goods_sold"), QStringLiteral("xiaoshoujilu_day_figures")};

// Runs one statement from the server's postgres database. The benchmark's own database does not
// exist yet when it is created, and PostgreSQL refuses to drop the database a connection is in.
void onPostgres(const QString& sql)
{
    Database db = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
    db.exec(sql);
}

void dropStatisticsIndexes(Database& db)
{
    for (const QString& index : statisticsIndexes)
        db.exec(QStringLiteral("drop index %1").arg(index));
}

// Both ends are included, since the statements read "between ? and ?".
const DateRange threeYears{QDate(2024, 1, 1), QDate(2026, 12, 31)};

// The statement must take two parameters, the first and last day. Both callbacks do no work, so
// the time is that of running the statement and handing over its rows, without any use of the
// values.
double secondsOfStatement(const Database& db, const QString& sql)
{
    return SecondsOf([&] {
        db.forEachRow(sql, {threeYears.from, threeYears.to}, [](const QStringList&) {}, [](RowValues) { return true; });
    });
}

// The goods sold over three years, one statement on each side, rounds alternated.
void statementPair(const Database& ours, const QString& oursSql, const Database& before, const QString& beforeSql,
                   int rounds)
{
    Samples a, b;
    // One unmeasured run on each side first, so that the first measured round does not pay for a
    // cold cache.
    secondsOfStatement(ours, oursSql);
    secondsOfStatement(before, beforeSql);
    for (int r = 0; r < rounds; ++r) {
        // Odd rounds start with the other side, so that neither one regularly gains from what the
        // run before it left in the cache.
        if (r % 2) {
            b.add(secondsOfStatement(before, beforeSql));
            a.add(secondsOfStatement(ours, oursSql));
        } else {
            a.add(secondsOfStatement(ours, oursSql));
            b.add(secondsOfStatement(before, beforeSql));
        }
    }
    // The last figure divides the two medians and is not a median of per-round ratios: 0.5 s
    // against 1.0 s prints 0.50, and below 1 means ours is faster.
    std::printf("  %-34s ours %8.3f s (%.3f – %.3f)   before %8.3f s (%.3f – %.3f)   ours/before %.2f\n",
                "goods sold, three years, statement", a.median(), a.low(), a.high(), b.median(), b.low(), b.high(),
                a.median() / b.median());
}

// A server database holding the file's rows.
void serverCopy(const QString& name, const Database& file)
{
    // The name goes into the SQL unquoted. The one main builds has only lower-case letters,
    // underscores and digits, which PostgreSQL takes as it stands; another kind of name would need
    // quoting.
    onPostgres(QStringLiteral("create database %1").arg(name));
    QTemporaryDir dir;
    CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"),
                             QStringLiteral("pw"), false);
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    Transaction tx(db);
    ReplaceShopRows(db, file);
    tx.commit();
    // Runs after the commit because PostgreSQL refuses VACUUM inside a transaction block. It marks
    // pages as visible to all, without which index-only scans on the covering indexes would still
    // visit the table, and ANALYZE gives the planner figures for the rows just loaded.
    db.exec(QStringLiteral("vacuum analyze"));
}

// The data file's goods sold as the versions before the covering indexes read them.
const QString plainGoodsSold = QStringLiteral("select xNo, max(xName), total(xLirun), total(xNum) from xiaoshoujilu "
                                              "where xshijian between ? and ? group by xNo order by xNo");
// The previous version's goods sold on a server.
const QString previousServerGoodsSold = QStringLiteral(
    "select min(n), max(name), total(profit), total(pieces) from ("
    "select xNo::text as n, max(xName) as name, total(xLirun) as profit, total(xNum) as pieces from xiaoshoujilu "
    "where xshijian between ? and ? group by xNo::text) as sold group by lower(n) order by lower(n)");

// The statements GatherStatistics runs, as the server is sent them, run by libpq alone: the
// floor of the program's figures.
double engineAlone(PGconn* conn, const Database& db, DateRange range, QDate today)
{
    const auto iso = [](QDate d) { return d.toString(Qt::ISODate).toUtf8(); };
    const DateRange before = PreviousRange(range);
    // Each entry pairs a statement with its values in the order of its placeholders. The last two
    // ask about a single day by giving it as both ends of the range. A change to what
    // GatherStatistics runs must be repeated here, or the floor no longer matches.
    const std::vector<std::pair<QString, std::vector<QByteArray>>> statements = {
        {StatisticsSql::salesByDay, {iso(range.from), iso(range.to)}},
        {StatisticsSql::salesBetween, {iso(before.from), iso(before.to)}},
        {StatisticsSql::goodsSold(db, range), {iso(range.from), iso(range.to)}},
        {StatisticsSql::stockByCategory(db), {}},
        {StatisticsSql::salesBetween, {iso(today), iso(today)}},
        {StatisticsSql::purchasesBetween, {iso(today), iso(today)}}};
    return SecondsOf([&] {
        for (const auto& [sql, params] : statements) {
            const QByteArray text = ServerStatementText(sql).toUtf8();
            std::vector<const char*> values;
            // These are pointers into the byte arrays held by the statements list, which outlives
            // the call.
            for (const QByteArray& p : params)
                values.push_back(p.constData());
            // No parameter types are given, so the server infers them. Lengths and formats are
            // null because the values are zero-terminated text, and the final 0 asks for the
            // results as text too.
            PGresult* r = PQexecParams(conn, text.constData(), int(values.size()), nullptr, values.data(), nullptr,
                                       nullptr, 0);
            const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
            // The message belongs to the result, so it is copied before PQclear frees it; the
            // throw comes after that, so a failed statement does not leak its result.
            const QString why = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            if (!ok)
                throw DbError(why);
        }
    });
}

// Times GatherStatistics through the program's connection and the same statements through the bare
// one, in the same rounds.
void serverRounds(const Database& db, PGconn* bare, int rounds)
{
    // A fixed day instead of the clock's, so that runs on different dates ask for the same rows.
    const QDate today(2026, 9, 27);
    const DateRange month{QDate(2026, 9, 1), QDate(2026, 9, 30)};
    Samples years, yearsByDay, monthByDay, floorYears, floorMonth;
    const auto ours = [&](Samples& s, DateRange range, Grouping g) {
        s.add(SecondsOf([&] { GatherStatistics(db, range, g, today); }));
    };
    GatherStatistics(db, threeYears, Grouping::Month, today); // once unmeasured each, so that both read from the cache
    engineAlone(bare, db, threeYears, today);
    for (int r = 0; r < rounds; ++r) {
        if (r % 2) {
            floorYears.add(engineAlone(bare, db, threeYears, today));
            ours(years, threeYears, Grouping::Month);
            ours(yearsByDay, threeYears, Grouping::Day);
            floorMonth.add(engineAlone(bare, db, month, today));
            ours(monthByDay, month, Grouping::Day);
        } else {
            ours(years, threeYears, Grouping::Month);
            ours(yearsByDay, threeYears, Grouping::Day);
            floorYears.add(engineAlone(bare, db, threeYears, today));
            ours(monthByDay, month, Grouping::Day);
            floorMonth.add(engineAlone(bare, db, month, today));
        }
    }
    std::printf("server\n");
    const auto row = [](const char* what, const Samples& a, const Samples& b) {
        std::printf("  %-34s ours %8.3f s (%.3f – %.3f)   engine alone %8.3f s (%.3f – %.3f)   ratio %.2f\n", what,
                    a.median(), a.low(), a.high(), b.median(), b.low(), b.high(), a.median() / b.median());
    };
    row("three years by month", years, floorYears);
    // The floor is shared with the row above: engineAlone takes no grouping, so its statements are
    // the same whether the program groups by month or by day.
    row("three years by day", yearsByDay, floorYears);
    row("a month by day", monthByDay, floorMonth);
}

// One data file under test and its samples. The database is borrowed: main owns it and keeps it
// open until run returns. Sides are built by position, so a new field or another order must be
// carried into each initializer.
struct Side {
    const char* name;
    Database* db;
    Samples years, yearsByDay, month, booking;
};

void printSides(const char* engine, const Side& with, const Side& without)
{
    std::printf("%s\n", engine);
    // Samples are kept in seconds and scaled only for printing: 0.0012 with scale 1000 shows as
    // 1.200 ms. The ratio needs no scale. Below 1 the indexes help; above 1, as a booking may
    // show, is what they cost.
    const auto row = [&](const char* what, const Samples& a, const Samples& b, double scale, const char* unit) {
        std::printf("  %-34s %s %8.3f %s (%.3f – %.3f)   %s %8.3f %s (%.3f – %.3f)   ratio %.2f\n", what, with.name,
                    a.median() * scale, unit, a.low() * scale, a.high() * scale, without.name, b.median() * scale, unit,
                    b.low() * scale, b.high() * scale, a.median() / b.median());
    };
    row("three years by month", with.years, without.years, 1, "s");
    row("three years by day", with.yearsByDay, without.yearsByDay, 1, "s");
    row("a month by day", with.month, without.month, 1, "s");
    row("a sale's booking", with.booking, without.booking, 1000, "ms");
}

// One round on one side: the three readings first, then the bookings. The booked sales stay in the
// file and fall inside both ranges, so later rounds read slightly more rows, but both sides have
// booked the same number by the end of each round.
void measure(Side& s, int bookings, int round)
{
    const QDate today(2026, 9, 27);
    const DateRange month{QDate(2026, 9, 1), QDate(2026, 9, 30)};
    s.years.add(SecondsOf([&] { GatherStatistics(*s.db, threeYears, Grouping::Month, today); }));
    s.yearsByDay.add(SecondsOf([&] { GatherStatistics(*s.db, threeYears, Grouping::Day, today); }));
    s.month.add(SecondsOf([&] { GatherStatistics(*s.db, month, Grouping::Day, today); }));
    const double booked = SecondsOf([&] {
        for (int i = 0; i < bookings; ++i) {
            // The goods number depends only on round and i, so both sides book the same goods.
            // With 200 bookings, round 1 starts at 200 * 13 = 2600, then 2613, 2626. As 13 shares
            // no factor with 50000, numbers repeat only after 50000 bookings.
            const SaleEntry sale{today, BenchGoodsNumber((round * bookings + i) * 13 % 50000), QStringLiteral("衬衫"),
                                 QStringLiteral("男装"), QStringLiteral("件"), QStringLiteral("10"), QStringLiteral("15"),
                                 QStringLiteral("1")};
            // Any other outcome ends the benchmark, since a refused booking would otherwise be
            // timed as if it were a sale.
            if (BookSale(*s.db, sale) != BookingOutcome::Booked)
                throw DbError(QStringLiteral("a sale was not booked"));
        }
    });
    // One sample is the mean of the round's bookings, so the printed range is between rounds, not
    // between single sales.
    s.booking.add(booked / bookings);
}

void run(const char* engine, Side with, Side without, int rounds, int bookings)
{
    measure(with, 1, 0); // once unmeasured each, so that both read from the cache
    measure(without, 1, 0);
    // Drops the samples of the unmeasured round and keeps the name and database.
    with = Side{with.name, with.db, Samples(), Samples(), Samples(), Samples()};
    without = Side{without.name, without.db, Samples(), Samples(), Samples(), Samples()};
    // Counts from 1 because the unmeasured round was round 0, which decides the goods numbers
    // booked.
    for (int r = 1; r <= rounds; ++r) {
        if (r % 2) {
            measure(with, bookings, r);
            measure(without, bookings, r);
        } else {
            measure(without, bookings, r);
            measure(with, bookings, r);
        }
    }
    printSides(engine, with, without);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int sales = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const bool serverOnly = argc > 3 && QByteArray(argv[3]) == "server";
    const int bookings = 200;
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("with.dll")), b = dir.filePath(QStringLiteral("without.dll"));
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // The process id keeps runs at the same time on one server from sharing a database.
    const QString server = QStringLiteral("kestrova_stats_") + pid;
    try {
        {
            // The inner block closes this connection before the file is copied or opened again.
            Database made = Database::create(a, key);
            CreateSchema(made);
            FillBenchGoods(made, 50000, 1000000);
            FillBenchSales(made, sales);
        }
        std::printf("%d sales, %d rounds alternated, median (lowest – highest)\n", sales, rounds);
        if (!serverOnly) {
            // Copied instead of filled a second time, so that both files hold the same rows and
            // differ only in their indexes.
            if (!QFile::copy(a, b))
                throw DbError(QStringLiteral("no copy"));
            {
                Database copy = OpenDataFile(b, key);
                dropStatisticsIndexes(copy);
                // Dropping an index only leaves free pages inside the file. VACUUM rewrites it
                // without them; otherwise the size printed below would still include the indexes.
                copy.exec(QStringLiteral("VACUUM"));
            }
            std::printf("data file: %.1f MB with the indexes, %.1f MB without\n", QFileInfo(a).size() / 1e6,
                        QFileInfo(b).size() / 1e6);
            Database with = OpenDataFile(a, key), without = OpenDataFile(b, key);
            run("data file", Side{"with", &with, Samples(), Samples(), Samples(), Samples()},
                Side{"without", &without, Samples(), Samples(), Samples(), Samples()}, rounds, bookings);
            statementPair(with, StatisticsSql::goodsSold(with, threeYears), without, plainGoodsSold, rounds);
        }
        if (!qEnvironmentVariableIsEmpty("KESTROVA_TEST_SERVER")) {
            // The server gets the file's rows as they are now. After the data file's part that
            // includes its bookings: with 5 rounds, 1 + 5 * 200 = 1001 sales more than were filled
            // in.
            serverCopy(server, OpenDataFile(a, key));
            Database ours = OpenServer(BenchServerAddress(server), BenchServerPassword());
            // A second connection to the same database, because work_mem is set per session: the
            // earlier statement gets its 4 MB without changing the connection ours uses.
            Database before = OpenServer(BenchServerAddress(server), BenchServerPassword());
            before.exec(QStringLiteral("set work_mem = '4MB'"));
            PGconn* bare = BareConnect(server);
            BareRun(bare, "set work_mem = '64MB'"); // as the program's connections have it
            // pg_indexes_size counts all the table's indexes, not just the two for the statistics.
            std::printf("server: the sales' indexes %.1f MB\n",
                        ours.query(QStringLiteral("select pg_indexes_size('xiaoshoujilu') / 1e6")).value(0, 0).toDouble());
            serverRounds(ours, bare, rounds);
            PQfinish(bare);
            statementPair(ours, StatisticsSql::goodsSold(ours, threeYears), before, previousServerGoodsSold, rounds);
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    }
    // Stands after the try block so that the database is dropped after a failure as well.
    if (!qEnvironmentVariableIsEmpty("KESTROVA_TEST_SERVER")) {
        try {
            // "if exists" covers a failure before the database was made, and "force" ends
            // connections still open to it, which would otherwise block the drop.
            onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(server));
        } catch (const DbError&) {
        }
    }
    return 0;
}
