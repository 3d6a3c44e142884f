// Server mode beside its floor, on a local PostgreSQL over its Unix socket:
// - a purchase and a sale booking through the engine beside the same statements sent bare
//   through libpq;
// - the goods query of N goods beside stepping the same statement through libpq, and the
//   memory the result holds beside the peak the process reached while reading it;
// - the containment search on N goods, without and with a trigram index, beside the
//   single-file mode's on the same goods.
// Rounds alternate the two sides; figures are medians with the lowest and highest round.
//
//   scripts/test-server.sh start /tmp/kestrova-bench durable
//   KESTROVA_TEST_SERVER=/tmp/kestrova-bench build/bin/bench_server [goods] [rounds]
//   scripts/test-server.sh stop /tmp/kestrova-bench
#include "BareLibPq.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "Installation.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "SortOptions.h"
#include "Schema.h"
#include "postgres/Dialect.h"
#include "sqlcipher/DataFile.h"


#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

// The brackets hold the lowest and highest round, so a reader can see whether the median rests on
// steady rounds.
void printRow(const char* what, const Samples& s, const char* unit)
{
    std::printf("  %-46s %10.3f %s  (%.3f – %.3f)\n", what, s.median(), unit, s.low(), s.high());
}

// The two lists must be in the same unit. The last line divides one median by the other instead of
// pairing rounds: medians of 3.0 and 2.0 ms print 1.500, so a figure above 1 means ours took
// longer.
void printPair(const char* title, const std::vector<double>& ours, const std::vector<double>& floor,
               const char* unit)
{
    std::printf("%s\n", title);
    const Samples o(ours), f(floor);
    printRow("ours", o, unit);
    printRow("bare libpq", f, unit);
    std::printf("  %-46s %10.3f\n\n", "ours / bare (medians)", o.median() / f.median());
}

// The bare side's own connection, with the same settings as ours.
class Bare {
public:
    explicit Bare(const QString& database) : conn_(BareConnect(database)) {}
    ~Bare() { PQfinish(conn_); }

    // One statement with text parameters; gives the first row's values, if any.
    std::vector<QByteArray> run(const char* sql, std::initializer_list<QByteArray> params = {})
    {
        return BareRun(conn_, sql, params);
    }

    // Steps sql row by row, reading every cell in its type; gives the rows and the bytes.
    long long step(const QByteArray& sql, const std::vector<QByteArray>& params, long long* bytes)
    {
        // The pointers borrow the zero-ended storage of the byte arrays in params, which outlive
        // the send. Text parameters need no separate lengths, so nulls are passed for those below.
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        // Null types leave it to the server to infer each parameter's type, and the final 0 asks
        // for results as text, which is why numbers are parsed from characters below.
        PQsendQueryParams(conn_, sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        // Single-row mode has to be chosen after the send and before the first PQgetResult.
        // Without it libpq would collect the whole result in memory first, and no result would
        // carry the status the loop counts.
        PQsetSingleRowMode(conn_);
        long long rows = 0;
        double sum = 0;
        *bytes = 0;
        // The loop must run until PQgetResult gives null, or the connection would not be ready for
        // the next statement. After the last row comes a closing result without rows; the status
        // test keeps it out of the count, but it is cleared like the others.
        while (PGresult* r = PQgetResult(conn_)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
                ++rows;
                for (int c = 0; c < PQnfields(r); ++c) {
                    const char* v = PQgetvalue(r, 0, c);
                    const int n = PQgetlength(r, 0, c);
                    *bytes += n;
                    // Only cells of this type are parsed into a double; for other cells reading
                    // the first byte is enough to touch the data. A null or empty cell has length
                    // 0 and adds nothing to the sum.
                    if (PQftype(r, c) == 701 && n > 0) {
                        double d = 0;
                        std::from_chars(v, v + n, d);
                        sum += d;
                    } else if (n > 0) {
                        sum += v[0];
                    }
                }
            }
            // Each result is freed before the next is fetched, so the bare side holds one row at a
            // time, however many the statement gives.
            PQclear(r);
        }
        sink_ += sum; // so the reads are not optimised away
        return rows;
    }

private:
    PGconn* conn_;
    double sink_ = 0;
};

// The goods, made on the server in one statement: names and numbers like a real catalogue's.
const char* const fillGoods =
    "insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, hBak, jiecun) "
    "select 'P' || lpad(i::text, 7, '0'), (array['男装','女装','童装','配饰','鞋'])[1 + i % 5], "
    "(array['衬衫','T恤','牛仔裤','外套','毛衣'])[1 + i % 5] || i, (array['S','M','L','XL','XXL','F'])[1 + i % 6], '件', "
    "(array['北屿','南枝','云杉','青禾','白桦'])[1 + (i / 5) % 5], i % 120, 5 + i % 500, "
    "case when i % 3 = 0 then 'Summer Sale' else '有待添加中...' end, (i % 120) * (5 + i % 500) "
    "from generate_series(1, ?) as g(i)";

// The same goods in a data file.
const char* const fillFileGoods =
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
    "insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, hBak, jiecun) "
    "select 'P' || substr('0000000' || i, -7), "
    "case i % 5 when 0 then '男装' when 1 then '女装' when 2 then '童装' when 3 then '配饰' else '鞋' end, "
    "case i % 5 when 0 then '衬衫' when 1 then 'T恤' when 2 then '牛仔裤' when 3 then '外套' else '毛衣' end || i, "
    "case i % 6 when 0 then 'S' when 1 then 'M' when 2 then 'L' when 3 then 'XL' when 4 then 'XXL' else 'F' end, '件', "
    "case (i / 5) % 5 when 0 then '北屿' when 1 then '南枝' when 2 then '云杉' when 3 then '青禾' else '白桦' end, "
    "i % 120, 5 + i % 500, case when i % 3 = 0 then 'Summer Sale' else '有待添加中...' end, (i % 120) * (5 + i % 500) "
    "from n";

// Times purchases and then sales, 200 of each per side and round, and stores the time of one
// booking in milliseconds. Both sides of a round book the same goods. The bare side uses the first
// row it selects without a check, so the goods numbered here must already be in the table.
void bookings(Database& db, Bare& bare, int rounds)
{
    const int perRound = 200;
    std::vector<double> oursBuy, bareBuy, oursSell, bareSell;
    const QDate day(2026, 3, 15);
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // In even rounds side 0 is ours, in odd rounds it is the bare one: for round 1, side 0
            // the test is true == false, so the bare side goes first. Neither side then always
            // profits from pages the other has just read.
            const bool ours = (side == 0) == oursFirst;
            const double buy = SecondsOf([&] {
                for (int i = 0; i < perRound; ++i) {
                    // The number is padded to seven digits to match the filled goods: round 2 with
                    // i = 5 gives 1 + 405 % 1000, so P0000406. After five rounds the numbers start
                    // again at P0000001.
                    const QString no = QStringLiteral("P%1").arg(1 + (round * perRound + i) % 1000, 7, 10, QChar(u'0'));
                    if (ours) {
                        BookPurchase(db, {day, no, QStringLiteral("admin"), QStringLiteral("12.5"), QStringLiteral("3"),
                                          QStringLiteral("补货")});
                        continue;
                    }
                    const QByteArray n = no.toUtf8();
                    // The explicit transaction gives each booking one commit. Without it every
                    // statement would commit by itself, and the floor would include several
                    // commits per booking.
                    bare.run("BEGIN");
                    // The row stays locked until COMMIT. Because of select *, the values are taken
                    // by position: 0 is used as ID and 7 as hNum, so a change in the table's
                    // column order would break the statements below.
                    const std::vector<QByteArray> goods = bare.run("select * from Huopin where hNo = $1 for update", {n});
                    const QByteArray& id = goods[0];
                    bare.run("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) "
                             "values ($1, $2, $3, $4, $5, $6)",
                             {"2026-03-15", n, "admin", "12.5", "3", QByteArray("补货")});
                    // Seventeen significant digits are enough for a double to survive the trip
                    // through text unchanged.
                    bare.run("update Huopin set hNum = $1 where ID = $2",
                             {QByteArray::number(goods[7].toDouble() + 3, 'g', 17), id});
                    // The row is read back after the update, so jiecun is worked out from what is
                    // stored: a row with hNum 1 and hRukujia 6 becomes 4 after the purchase of 3,
                    // and jiecun becomes 24.
                    const std::vector<QByteArray> stored = bare.run("select hNum, hRukujia from Huopin where ID = $1", {id});
                    bare.run("update Huopin set jiecun = $1 where ID = $2",
                             {QByteArray::number(stored[0].toDouble() * stored[1].toDouble(), 'g', 17), id});
                    bare.run("COMMIT");
                }
            });
            const double sell = SecondsOf([&] {
                for (int i = 0; i < perRound; ++i) {
                    const QString no = QStringLiteral("P%1").arg(1 + (round * perRound + i) % 1000, 7, 10, QChar(u'0'));
                    if (ours) {
                        BookSale(db, {day, no, QStringLiteral("衬衫"), QStringLiteral("男装"), QStringLiteral("件"),
                                      QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("1")});
                        continue;
                    }
                    const QByteArray n = no.toUtf8();
                    bare.run("BEGIN");
                    // Only the ID is used, but the whole row is fetched and locked, as in the
                    // purchase above.
                    const QByteArray id = bare.run("select * from Huopin where hNo = $1 for update", {n})[0];
                    bare.run("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                             "xDanwei, xLirun) values ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                             {"1", "2026-03-15", n, QByteArray("衬衫"), QByteArray("男装"), "10", "15", QByteArray("件"), "5"});
                    // The new values are constants, not worked out from the row, so this side
                    // times the statements and next to no arithmetic.
                    bare.run("update Huopin set hNum = $1, jiecun = $2 where ID = $3", {"5", "50", id});
                    bare.run("COMMIT");
                }
            });
            (ours ? oursBuy : bareBuy).push_back(buy / perRound * 1e3);
            (ours ? oursSell : bareSell).push_back(sell / perRound * 1e3);
        }
    }
    printPair("purchase booking (ms each)", oursBuy, bareBuy, "ms");
    printPair("sale booking (ms each)", oursSell, bareSell, "ms");
}

// Counts what malloc has handed out and not got back. Large blocks are mapped on their own and
// appear only in hblkhd, so leaving that out would miss much of a big result. mallinfo2 belongs to
// glibc.
double bytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// Linux gives ru_maxrss in KiB. It is a high-water mark that never falls, so only its rise across
// a piece of work says anything about that work.
double peakRssMb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void goodsQuery(Database& db, Bare& bare, int rounds, int count)
{
    // Memory first, in a process that has read nothing this large yet.
    const double peakBefore = peakRssMb();
    const double inUseBefore = bytesInUse();
    // The result has to stay alive until bytesInUse is read again, since the difference is taken
    // as its size.
    ResultSet held = AllGoods(db);
    const double heldMb = (bytesInUse() - inUseBefore) / 1048576;
    const double peakRise = peakRssMb() - peakBefore;
    long long wireBytes = 0;
    // The statement is written out here separately from AllGoods, so the two must be kept in step
    // for the comparison to hold.
    const QByteArray sql = ServerStatementText(QStringLiteral("select ") + QStringLiteral(
                                                   "ID as HID,hLeibie as 货品类别,hNo as 货品编号,hName as 货品名称 ,"
                                                   "hGuige as 货品规格,hDanwei as 货品单位,hPinpai as 货品品牌,"
                                                   "hNum as 货品数量,hRukujia as 入库价格,hBak as 备注 from Huopin order by hNo"))
                               .toUtf8();
    // An untimed pass, run for the byte count: it adds up the cells' text alone, without the
    // protocol around it.
    bare.step(sql, {}, &wireBytes);
    // A result of 100 MB over 1000000 goods prints 104.9 bytes a row. The lower bound of 1 avoids
    // a division by zero when the query gives no rows.
    std::printf("goods query of %d goods: the result holds %.1f MB (%.1f bytes a row; the cells' text is %.1f MB); "
                "the process's peak rose %.1f MB while reading it\n",
                held.recordCount(), heldMb, heldMb * 1048576 / std::max(1, held.recordCount()),
                double(wireBytes) / 1048576, peakRise);
    // Freed before the clock starts, or the first timed round would also pay for releasing this
    // result.
    held = ResultSet();

    std::vector<double> ours, floor;
    for (int round = 0; round < rounds; ++round) {
        // Freeing the result is inside the clock, just as the bare side clears its rows while it
        // is timed.
        const auto runOurs = [&] { ours.push_back(SecondsOf([&] { held = AllGoods(db); held = ResultSet(); })); };
        const auto runBare = [&] { floor.push_back(SecondsOf([&] { bare.step(sql, {}, &wireBytes); })); };
        if (round % 2 == 0) {
            runOurs();
            runBare();
        } else {
            runBare();
            runOurs();
        }
    }
    printPair(qPrintable(QStringLiteral("goods query, %1 goods (s)").arg(count)), ours, floor, "s ");
}

// Runs every search twice over, first with the server's trigram indexes absent and then with them
// made. The single file is the same in both passes, so its figures also show how much the machine
// drifted in between.
void searches(Database& server, Database& file, int rounds)
{
    struct Search {
        const char* what;
        QString column;
        QString text;
    };
    // With 1000000 goods, 12345 occurs in 20 numbers, such as P0012345 and P0123450. The _ is
    // LIKE's one-character wildcard: read that way 衬_1 fits 衬衫10, read literally it fits no name
    // here. 北 is in a fifth of the goods and is shorter than a trigram, which leaves such an index
    // little to narrow down.
    const Search cases[] = {
        {"goods number", QStringLiteral("hNo"), QStringLiteral("12345")},
        {"name (Chinese)", QStringLiteral("hName"), QStringLiteral("衫12")},
        {"name, with _", QStringLiteral("hName"), QStringLiteral("衬_1")},
        {"brand", QStringLiteral("hPinpai"), QStringLiteral("北")},
    };
    const auto time = [&](Database& db, const Search& s) {
        long long rows = 0;
        // The rows are read inside the clock, not just asked for. SecondsOf gives seconds, hence
        // the factor for milliseconds.
        const double t = SecondsOf([&] { rows = SearchGoods(db, s.column, s.text).read().recordCount(); });
        return std::pair{t * 1e3, rows};
    };
    // The order matters: the second pass makes the indexes and leaves them in place, so the pass
    // without them has to come first.
    for (int indexed = 0; indexed < 2; ++indexed) {
        if (indexed) {
            const double made = SecondsOf([&] {
                server.exec(QStringLiteral("create extension if not exists pg_trgm"));
                // These are indexes on an expression, which PostgreSQL uses only where a query has
                // a matching expression, so the cast must agree with the one in the search.
                for (const char* column : {"hNo", "hName", "hPinpai"})
                    server.exec(QStringLiteral("create index %1_trgm on Huopin using gin ((%1::text) gin_trgm_ops)")
                                    .arg(QLatin1String(column)));
                // Gives the planner fresh statistics, including those for the new indexed
                // expressions, before it chooses a plan. Its time counts as part of making the
                // indexes.
                server.exec(QStringLiteral("analyze Huopin"));
            });
            std::printf("trigram indexes on hNo, hName, hPinpai made in %.1f s\n", made);
        }
        std::printf("containment search, %s trigram index (ms): server | single file\n", indexed ? "with" : "without");
        for (const Search& s : cases) {
            std::vector<double> onServer, onFile;
            long long rows = 0;
            for (int round = 0; round < rounds; ++round) {
                const bool serverFirst = round % 2 == 0;
                for (int side = 0; side < 2; ++side) {
                    const bool useServer = (side == 0) == serverFirst;
                    const auto [ms, n] = time(useServer ? server : file, s);
                    (useServer ? onServer : onFile).push_back(ms);
                    rows = n;
                }
            }
            const Samples a(onServer), b(onFile);
            std::printf("  %-16s %7lld rows  %9.1f (%.1f – %.1f) | %9.1f (%.1f – %.1f)\n", s.what, rows, a.median(),
                        a.low(), a.high(), b.median(), b.low(), b.high());
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    try {
        const QString name = QStringLiteral("kestrova_bench");
        {
            // A database cannot be dropped from a session connected to it, so this work goes
            // through the postgres database. The force option ends sessions left over from an
            // earlier run. The block closes this connection before the bench begins.
            Database maintenance = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
            maintenance.exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
            maintenance.exec(QStringLiteral("create database %1").arg(name));
        }
        QTemporaryDir dir;
        // This has to come before the fill, as nothing else here creates the Huopin table on the
        // server.
        CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"), QStringLiteral("pw"),
                                 false);
        Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
        // The schema's own trigram indexes go until the search with indexes makes its own.
        db.exec(QStringLiteral("drop index Huopin_hNo_trgm"));
        db.exec(QStringLiteral("drop index Huopin_hName_trgm"));
        const double filled = SecondsOf([&] {
            // The count fills the one placeholder, the end of the series. Both fill statements
            // must give the same goods: i = 7 is P0000007, 童装, 牛仔裤7, size M, brand 南枝, with hNum
            // 7, hRukujia 12 and jiecun 84 in each.
            db.exec(QString::fromUtf8(fillGoods), {count});
            db.exec(QStringLiteral("analyze"));
        });
        std::printf("%d goods on the server in %.1f s, %d rounds alternated; median (lowest – highest)\n\n", count,
                    filled, rounds);
        Bare bare(name);
        // Goes first because its memory figures need a process whose peak is still low, and
        // because the bookings change hNum.
        goodsQuery(db, bare, rounds, count);
        // The bookings change the server's goods but not the data file's. The searches can still
        // be compared, as the bare statements leave hNo, hName and hPinpai alone.
        bookings(db, bare, rounds);

        // The same goods in a data file.
        Database file = Database::create(dir.filePath(QStringLiteral("config.dll")), QStringLiteral("bench key"));
        CreateSchema(file);
        RegisterFunctions(file.dataFile());
        const double copied = SecondsOf([&] {
            file.exec(QString::fromUtf8(fillFileGoods), {count});
        });
        std::printf("the same goods in a data file in %.1f s\n\n", copied);
        searches(db, file, rounds);

        // Our connection is switched to the postgres database so that the bench's own can be
        // dropped.
        Database maintenance = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
        db = std::move(maintenance);
        // The bare connection is still open here, since it lives to the end of the try block;
        // force ends it. After a DbError this line is not reached, and the database stays until
        // the next run drops it at its start.
        db.exec(QStringLiteral("drop database %1 with (force)").arg(name));
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
