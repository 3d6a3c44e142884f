// Several tills on one local PostgreSQL over its Unix socket, beside their floors:
// - 1, 2 and 4 tills booking sales and purchases at once on the same goods, each on its own
//   connection, in bookings a second: through the engine beside the same statements sent
//   bare through libpq by as many connections;
// - a backup of a shop with N sales from the server into an encrypted data file beside
//   pg_dump of the same database (custom format), and its restore onto the server (the
//   check, the kept copy of the data it replaces, the replacement) beside pg_restore.
// Rounds alternate the two sides; figures are medians with the lowest and highest round.
//
//   scripts/test-server.sh start /tmp/kestrova-bench durable
//   KESTROVA_TEST_SERVER=/tmp/kestrova-bench build/bin/bench_tills [sales] [rounds]
//   scripts/test-server.sh stop /tmp/kestrova-bench

#include "BenchSupport.h"
#include "BenchServer.h"
#include "Database.h"
#include "DbError.h"
#include "Installation.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "ServerCopy.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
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
    explicit BareTill(const QString& database)
    {
        const QByteArray host = BenchServerFolder().toUtf8(), db = database.toUtf8(), pw = BenchServerPassword().toUtf8();
        const char* keys[] = {"host", "dbname", "user", "password", "options", nullptr};
        const char* values[] = {host.constData(), db.constData(), "kestrova_test", pw.constData(),
                                "-c DateStyle=ISO,YMD -c extra_float_digits=3", nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK)
            throw DbError(QString::fromUtf8(PQerrorMessage(conn_)));
    }
    ~BareTill() { PQfinish(conn_); }
    BareTill(const BareTill&) = delete;
    BareTill& operator=(const BareTill&) = delete;

    std::vector<QByteArray> run(const char* sql, std::initializer_list<QByteArray> params = {})
    {
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.constData());
        PGresult* r = PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const QString why = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw DbError(why);
        }
        std::vector<QByteArray> first;
        for (int c = 0; PQntuples(r) > 0 && c < PQnfields(r); ++c)
            first.emplace_back(PQgetvalue(r, 0, c));
        PQclear(r);
        return first;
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

void backupAndRestore(int sales, int rounds)
{
    const BenchDatabase shop(QStringLiteral("backup"));
    const QString& name = shop.name();
    const double made = SecondsOf([&] { makeShop(name, 1000, sales); });
    std::printf("a shop of 1000 goods and %d sales on the server in %.1f s\n\n", sales, made);
    QTemporaryDir dir;
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    const QString backup = dir.filePath(QStringLiteral("shop.baf")), dump = dir.filePath(QStringLiteral("shop.dump"));
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    std::vector<double> oursBackup, dumped, oursRestore, restored;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == oursFirst)
                oursBackup.push_back(SecondsOf([&] { BackUpServer(db, key, backup); }));
            else
                dumped.push_back(SecondsOf([&] { runTool(QStringLiteral("pg_dump"), {"-Fc", "-f", dump, name}); }));
        }
    }
    printPair(QStringLiteral("backup of %1 sales (s)").arg(sales), oursBackup, dumped, "pg_dump -Fc", "s");
    std::printf("  sizes: ours %.1f MB, pg_dump %.1f MB\n\n", QFileInfo(backup).size() / 1e6, QFileInfo(dump).size() / 1e6);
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
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int sales = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        std::printf("%d rounds alternated; median (lowest – highest)\n\n", rounds);
        tillsAtOnce(rounds);
        backupAndRestore(sales, rounds);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
