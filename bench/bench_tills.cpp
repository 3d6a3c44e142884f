// Several tills on one local PostgreSQL over its Unix socket, beside their floors:
// - 1, 2 and 4 tills booking sales and purchases at once on the same goods, each on its own
//   connection, in bookings a second: through the engine beside the same statements sent
//   bare through libpq by as many connections;
// - a backup of a shop with N sales (bench/BenchSupport's) from the server into an encrypted
//   data file beside its floor (the engine alone on both ends: COPY out of one snapshot, one
//   prepared insert, the indexes and guards after the rows, the check, the rename) and
//   pg_dump of the same database (custom format); its restore onto the server (the check,
//   the kept copy of the data it replaces, the replacement) beside pg_restore.
// Rounds alternate the two sides; figures are medians with the lowest and highest round.
//
//   scripts/test-server.sh start /tmp/kestrova-bench durable
//   KESTROVA_TEST_SERVER=/tmp/kestrova-bench build/bin/bench_tills [sales] [rounds] [tills|backup]
//   scripts/test-server.sh stop /tmp/kestrova-bench

#include "BenchSupport.h"
#include "BareLibPq.h"
#include "BenchServer.h"
#include "Database.h"
#include "DbError.h"
#include "Installation.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "DataFileCopy.h"
#include "EngineFloor.h"
#include "ServerCopy.h"
#include "ShopCopy.h"
#include "Transaction.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>


#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace {

void printPair(const QString& title, const std::vector<double>& ours, const std::vector<double>& floor,
               const char* floorName, const char* unit)
{
    std::printf("%s\n", qPrintable(title));
    const Samples o(ours), f(floor);
    std::printf("  %-24s %12.2f %s  (%.2f – %.2f)\n", "ours", o.median(), unit, o.low(), o.high());
    std::printf("  %-24s %12.2f %s  (%.2f – %.2f)\n", floorName, f.median(), unit, f.low(), f.high());
    std::printf("  %-24s %12.3f\n\n", "ours / floor (medians)", o.median() / f.median());
}

void onPostgres(const QString& sql)
{
    Database db = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
    db.exec(sql);
}

// A fresh shop database on the server with goods P0000001 … and sales of them.
void makeShop(const QString& name, int goods, int sales)
{
    onPostgres(QStringLiteral("create database %1").arg(name));
    QTemporaryDir dir;
    CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"), QStringLiteral("pw"), false);
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    db.exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, hBak, jiecun) "
                           "select 'P' || lpad(i::text, 7, '0'), '男装', '衬衫' || i, 'L', '件', '北屿', 1000000, 10, "
                           "'有待添加中...', 10000000 from generate_series(1, ?) as g(i)"),
            {goods});
    db.exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, xXiaojia, xLirun) "
                           "select date '2020-01-01' + i % 2000, 'P' || lpad((1 + i % ?)::text, 7, '0'), '衬衫', '男装', "
                           "1 + i % 3, '件', 10, 15, 5 * (1 + i % 3) from generate_series(1, ?) as g(i)"),
            {goods, sales});
    db.exec(QStringLiteral("analyze"));
}

QString goodsNo(int i, int goods)
{
    return QStringLiteral("P%1").arg(1 + i % goods, 7, 10, QChar(u'0'));
}

// One bare connection booking as ours does: the same statements, the row locked.
class BareTill {
public:
    explicit BareTill(const QString& database) : conn_(BareConnect(database)) {}
    ~BareTill() { PQfinish(conn_); }
    BareTill(const BareTill&) = delete;
    BareTill& operator=(const BareTill&) = delete;

    std::vector<QByteArray> run(const char* sql, std::initializer_list<QByteArray> params = {})
    {
        return BareRun(conn_, sql, params);
    }

    void sell(const QByteArray& no)
    {
        run("BEGIN");
        const std::vector<QByteArray> goods = run("select * from Huopin where hNo = $1 for update", {no});
        const double left = goods[7].toDouble() - 1;
        run("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, xDanwei, xLirun) "
            "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
            {"1", "2026-03-15", no, QByteArray("衬衫"), QByteArray("男装"), "10", "15", QByteArray("件"), "5"});
        run("update Huopin set hNum = $1, jiecun = $2 where ID = $3",
            {QByteArray::number(left, 'g', 17), QByteArray::number(left * 10, 'g', 17), goods[0]});
        run("COMMIT");
    }

    void buy(const QByteArray& no)
    {
        run("BEGIN");
        const std::vector<QByteArray> goods = run("select * from Huopin where hNo = $1 for update", {no});
        run("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) values ($1, $2, $3, $4, $5, $6)",
            {"2026-03-15", no, "admin", "10", "1", QByteArray("补货")});
        run("update Huopin set hNum = $1 where ID = $2", {QByteArray::number(goods[7].toDouble() + 1, 'g', 17), goods[0]});
        const std::vector<QByteArray> stored = run("select hNum, hRukujia from Huopin where ID = $1", {goods[0]});
        run("update Huopin set jiecun = $1 where ID = $2",
            {QByteArray::number(stored[0].toDouble() * stored[1].toDouble(), 'g', 17), goods[0]});
        run("COMMIT");
    }

private:
    PGconn* conn_;
};

constexpr int tillGoods = 20; // the tills sell from the same few goods, so they meet on their rows

// What a till's thread saw go wrong: counted and the first reason kept, so that a failed
// booking is reported instead of ending the run.
struct Failures {
    int count = 0;
    QString first;
    void add(const QString& why)
    {
        if (count++ == 0)
            first = why;
    }
};

// Each booking of a thread on its own, so one failure costs one booking, not the thread.
void tillBookings(int bookings, Failures& failures, const std::function<void(int)>& book)
{
    for (int i = 0; i < bookings; ++i) {
        try {
            book(i);
        } catch (const DbError& e) {
            failures.add(e.text());
        }
    }
}

void oursTill(const QString& database, int till, int bookings, Failures& failures)
{
    try {
        Database db = OpenServer(BenchServerAddress(database), BenchServerPassword());
        const QDate day(2026, 3, 15);
        tillBookings(bookings, failures, [&](int i) {
            const QString no = goodsNo(till * 7 + i, tillGoods);
            if (i % 2)
                BookPurchase(db, {day, no, QStringLiteral("admin"), QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("补货")});
            else
                BookSale(db, {day, no, QStringLiteral("衬衫"), QStringLiteral("男装"), QStringLiteral("件"), QStringLiteral("10"),
                              QStringLiteral("15"), QStringLiteral("1")});
        });
    } catch (const DbError& e) {
        failures.add(e.text());
    }
}

void bareTill(const QString& database, int till, int bookings, Failures& failures)
{
    try {
        BareTill bare(database);
        tillBookings(bookings, failures, [&](int i) {
            const QByteArray no = goodsNo(till * 7 + i, tillGoods).toUtf8();
            if (i % 2)
                bare.buy(no);
            else
                bare.sell(no);
        });
    } catch (const DbError& e) {
        failures.add(e.text());
    }
}

// Bookings a second of tills booking at once; connecting is outside the timing only in so
// far as it is a small part of the bookings' time.
double throughput(const QString& database, int tills, int bookings, bool ours, Failures& failures)
{
    std::vector<std::thread> threads;
    std::vector<Failures> perTill(size_t(tills), Failures{});
    const double s = SecondsOf([&] {
        for (int t = 0; t < tills; ++t)
            threads.emplace_back(ours ? oursTill : bareTill, database, t, bookings, std::ref(perTill[size_t(t)]));
        for (std::thread& thread : threads)
            thread.join();
    });
    for (const Failures& f : perTill)
        if (f.count > 0) {
            if (failures.count == 0)
                failures.first = f.first;
            failures.count += f.count;
        }
    return tills * bookings / s;
}

// A database of this run's own, dropped however the run ends, so that two runs at once never
// share or drop each other's.
class BenchDatabase {
public:
    explicit BenchDatabase(const QString& purpose)
        : name_(QStringLiteral("kestrova_bench_%1_%2").arg(purpose).arg(QCoreApplication::applicationPid()))
    {
    }
    ~BenchDatabase()
    {
        try {
            onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name_));
        } catch (const DbError& e) {
            std::fprintf(stderr, "database %s left on the server: %s\n", qPrintable(name_), qPrintable(e.text()));
        }
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;
    const QString& name() const { return name_; }

private:
    QString name_;
};

void reportFailures(const char* side, const Failures& f)
{
    if (f.count > 0)
        std::printf("  %s: %d bookings failed; the first: %s\n", side, f.count, qPrintable(f.first));
}

void tillsAtOnce(int rounds)
{
    const BenchDatabase shop(QStringLiteral("tills"));
    const QString& name = shop.name();
    makeShop(name, tillGoods, 0);
    constexpr int bookings = 400;
    for (int tills : {1, 2, 4}) {
        std::vector<double> ours, bare;
        Failures oursFailed, bareFailed;
        for (int round = 0; round < rounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                const bool isOurs = (side == 0) == oursFirst;
                (isOurs ? ours : bare)
                    .push_back(throughput(name, tills, bookings, isOurs, isOurs ? oursFailed : bareFailed));
            }
        }
        printPair(QStringLiteral("%1 till(s) booking at once, %2 bookings each (bookings a second)").arg(tills).arg(bookings),
                  ours, bare, "bare libpq", "/s");
        reportFailures("ours", oursFailed);
        reportFailures("bare libpq", bareFailed);
    }
}

// Runs one of the server's own tools; the role's password goes in its environment, never
// on the command line.
void runTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), BenchServerPassword());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/usr/lib/postgresql/15/bin/") + tool,
            QStringList{"-h", BenchServerFolder(), "-U", "kestrova_test"} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw DbError(QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(p.readAllStandardError())));
}

// A shop of 50,000 goods and sales sales from the shared generator, made in a data file and
// moved onto a fresh database of the server.
void makeBenchShop(const QString& name, int sales)
{
    onPostgres(QStringLiteral("create database %1").arg(name));
    QTemporaryDir dir;
    CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"),
                             QStringLiteral("pw"), false);
    const QString path = QDir(dir.path()).filePath(QStringLiteral("made.dll"));
    {
        Database file = Database::create(path, QStringLiteral("made-key"));
        CreateSchema(file);
        FillBenchGoods(file, 50000);
        FillBenchSales(file, sales);
    }
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    const Database file = OpenDataFile(path, QStringLiteral("made-key"));
    const double moved = SecondsOf([&] {
        Transaction tx(db);
        ReplaceShopRows(db, file);
        tx.commit();
    });
    db.exec(QStringLiteral("vacuum analyze"));
    std::printf("(the shop moved onto the server in %.1f s)\n", moved);
}

// Bare libpq for the floor.
class BareServer {
public:
    explicit BareServer(const QString& database) : conn_(BareConnect(database)) {}
    ~BareServer() { PQfinish(conn_); }
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;
    void run(const char* sql)
    {
        PGresult* r = PQexec(conn_, sql);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString why = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!ok)
            throw DbError(why);
    }
    // Every line of a COPY … TO STDOUT, as the server sends it.
    void copyOut(const QByteArray& sql, const std::function<void(const char*, int)>& line)
    {
        PGresult* r = PQexec(conn_, sql.constData());
        const bool started = PQresultStatus(r) == PGRES_COPY_OUT;
        PQclear(r);
        if (!started)
            throw DbError(QString::fromUtf8(PQerrorMessage(conn_)));
        char* buffer = nullptr;
        int bytes;
        while ((bytes = PQgetCopyData(conn_, &buffer, 0)) > 0) {
            line(buffer, bytes);
            PQfreemem(buffer);
        }
        while (PGresult* rest = PQgetResult(conn_))
            PQclear(rest);
    }

private:
    PGconn* conn_;
};

struct FloorTable {
    QByteArray name, select, insert;
    int columns = 0;
};

// The data file schema as the program writes it, split into what holds rows and what
// indexes or guards them, and the tables with their columns.
struct FloorSchema {
    std::vector<QByteArray> tables, after;
    std::vector<FloorTable> copies;
};

FloorSchema floorSchema()
{
    QTemporaryDir dir;
    Database made = Database::create(dir.filePath(QStringLiteral("s.dll")), QStringLiteral("k"));
    CreateSchema(made);
    FloorSchema s;
    const ResultSet rows = made.query(QStringLiteral("select type, name, sql from sqlite_master where sql is not null order by rowid"));
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString type = rows.value(r, 0).toString();
        const QByteArray sql = rows.value(r, 2).toString().toUtf8();
        if (type != u"table") {
            s.after.push_back(sql);
            continue;
        }
        const QString table = rows.value(r, 1).toString();
        if (table.startsWith(u"sqlite_"))
            continue; // made by the engine itself
        s.tables.push_back(sql);
        const ResultSet info = made.query(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList columns, selected;
        for (int c = 0; c < info.recordCount(); ++c) {
            const QString column = info.value(c, 1).toString();
            columns << column;
            selected << (info.value(c, 2).toString() == u"BOOLEAN" ? column + QStringLiteral("::int") : column);
        }
        s.copies.push_back({table.toUtf8(),
                            QStringLiteral("COPY (select %1 from %2 order by %3) TO STDOUT").arg(selected.join(u','), table, columns[0]).toUtf8(),
                            QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','),
                                QStringList(columns.size(), QStringLiteral("?")).join(u',')).toUtf8(),
                            int(columns.size())});
    }
    return s;
}

void sqlOn(sqlite3* db, const QByteArray& sql)
{
    check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
}

// The backup's floor: COPY out in one repeatable-read snapshot, one prepared
// insert reused, the indexes and guards after the rows inside the transaction, the check,
// the rename. The engine alone on both ends; the file made in the same form and key.
void floorBackup(const FloorSchema& schema, const QString& database, const QString& key, const QString& target)
{
    const QString made = target + QStringLiteral(".floor");
    {
        Database file = Database::create(made, key);
        sqlite3* db = file.dataFile().handle();
        sqlOn(db, "PRAGMA cache_size = -262144");
        sqlOn(db, "BEGIN");
        for (const QByteArray& sql : schema.tables)
            sqlOn(db, sql);
        BareServer server(database);
        server.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        std::string field;
        for (const FloorTable& t : schema.copies) {
            sqlite3_stmt* st = nullptr;
            check(db, sqlite3_prepare_v2(db, t.insert.constData(), -1, &st, nullptr), SQLITE_OK);
            server.copyOut(t.select, [&](const char* line, int bytes) {
                const char* end = line + bytes - 1; // the line's end
                const char* p = line;
                for (int c = 1; c <= t.columns; ++c) {
                    const char* f = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
                    if (!f)
                        f = end;
                    if (f - p == 2 && p[0] == '\\' && p[1] == 'N')
                        sqlite3_bind_null(st, c);
                    else
                        sqlite3_bind_text(st, c, p, int(f - p), SQLITE_STATIC);
                    p = f + 1;
                }
                check(db, sqlite3_step(st), SQLITE_DONE);
                sqlite3_reset(st);
            });
            sqlite3_finalize(st);
        }
        server.run("COMMIT");
        for (const QByteArray& sql : schema.after)
            sqlOn(db, sql);
        sqlOn(db, QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion).toUtf8());
        sqlOn(db, "COMMIT");
    }
    if (const QString problem = DataFileProblem(made, key, DataFileCheck::Quick); !problem.isEmpty())
        throw DbError(problem);
    if (!QFile::remove(target) && QFile::exists(target))
        throw DbError(QStringLiteral("cannot replace %1").arg(target));
    if (!QFile::rename(made, target))
        throw DbError(QStringLiteral("cannot rename %1").arg(made));
}

void backupAndRestore(int sales, int rounds)
{
    const BenchDatabase shop(QStringLiteral("backup"));
    const QString& name = shop.name();
    const double made = SecondsOf([&] { makeBenchShop(name, sales); });
    std::printf("a shop of 50,000 goods and %d sales on the server in %.1f s\n\n", sales, made);
    QTemporaryDir dir;
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    const QString backup = dir.filePath(QStringLiteral("shop.baf")), floorFile = dir.filePath(QStringLiteral("floor.baf")),
                  dump = dir.filePath(QStringLiteral("shop.dump"));
    const FloorSchema schema = floorSchema();
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    std::vector<double> oursBackup, floorBackups, dumped, oursRestore, restored;
    std::vector<double> perRound;
    for (int round = 0; round < rounds; ++round) {
        // The three sides take turns at going first.
        for (int side = 0; side < 3; ++side) {
            switch ((side + round) % 3) {
            case 0:
                oursBackup.push_back(SecondsOf([&] { BackUpServer(db, key, backup); }));
                break;
            case 1:
                floorBackups.push_back(SecondsOf([&] { floorBackup(schema, name, key, floorFile); }));
                break;
            default:
                dumped.push_back(SecondsOf([&] { runTool(QStringLiteral("pg_dump"), {"-Fc", "-f", dump, name}); }));
            }
        }
        perRound.push_back(oursBackup.back() / floorBackups.back());
    }
    printPair(QStringLiteral("backup of %1 sales (s)").arg(sales), oursBackup, floorBackups,
              "floor: COPY, one insert, indexes after", "s");
    const Samples ratios(perRound);
    std::printf("  %-24s %12.3f (%.3f – %.3f)\n", "ours / floor, by round", ratios.median(), ratios.low(), ratios.high());
    const Samples d(dumped);
    std::printf("  %-24s %12.2f s  (%.2f – %.2f)\n", "pg_dump -Fc", d.median(), d.low(), d.high());
    std::printf("  sizes: ours %.1f MB, floor %.1f MB, pg_dump %.1f MB\n\n", QFileInfo(backup).size() / 1e6,
                QFileInfo(floorFile).size() / 1e6, QFileInfo(dump).size() / 1e6);
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst) {
                oursRestore.push_back(SecondsOf([&] {
                    const RestoreResult r = RestoreServer(db, backup, key, dir.filePath(QStringLiteral("kept.baf")));
                    if (!r.restored)
                        throw DbError(r.problem);
                }));
            } else {
                restored.push_back(SecondsOf([&] {
                    runTool(QStringLiteral("pg_restore"),
                            {"--clean", "--if-exists", "--single-transaction", "-d", name, dump});
                }));
            }
        }
    }
    printPair(QStringLiteral("restore of %1 sales, ours with its check and the kept copy (s)").arg(sales), oursRestore,
              restored, "pg_restore --clean -1", "s");
    // Where a restore's time goes, once.
    const double checked = SecondsOf([&] {
        if (const QString problem = DataFileProblem(backup, key, DataFileCheck::Full); !problem.isEmpty())
            throw DbError(problem);
    });
    const double kept = SecondsOf([&] { BackUpServer(db, key, dir.filePath(QStringLiteral("kept2.baf"))); });
    const double replaced = SecondsOf([&] {
        const Database file = Database::open(backup, key);
        Transaction tx(db);
        ReplaceShopRows(db, file);
        tx.commit();
    });
    std::printf("  one restore's parts: full check %.2f s, kept copy %.2f s, replacement %.2f s\n", checked, kept, replaced);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int sales = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        std::printf("%d rounds alternated; median (lowest – highest)\n\n", rounds);
        const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
        if (only != u"backup")
            tillsAtOnce(rounds);
        if (only != u"tills")
            backupAndRestore(sales, rounds);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
