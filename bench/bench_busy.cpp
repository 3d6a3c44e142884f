// bench_busy: a program's first sale beside another program that books back to back on the
// same data file. The waiting program either keeps the program's own wait for the file's
// write lock or goes back to the engine's own busy time-out (the floor: what the program
// did before), rounds alternated. Each round one booker runs for the whole round and the
// waiters start one after another beside it; each waiter opens the shop, books one sale and
// says how long the sale waited, or that it failed.
// Usage: bench_busy [waiters per round] [rounds]   (default 40 waiters, 4 rounds)
#include "BenchSupport.h"
#include "Database.h"
#include "DbError.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString key = QStringLiteral("bench-busy-key");
constexpr int engineBusyTimeoutMs = 30000;

SaleEntry sale(int i)
{
    SaleEntry e;
    e.date = QDate(2026, 12, 26);
    e.goodsNo = BenchGoodsNumber(i % 100);
    e.name = QStringLiteral("货品");
    e.costPrice = QStringLiteral("10");
    e.salePrice = QStringLiteral("15");
    e.quantity = QStringLiteral("1");
    return e;
}

// Books back to back until seconds have passed; prints the bookings made.
int book(const QString& file, int seconds)
{
    Database db = OpenDataFile(file, key);
    QElapsedTimer t;
    t.start();
    int booked = 0;
    while (t.elapsed() < seconds * 1000)
        booked += BookSale(db, sale(booked)) == BookingOutcome::Booked;
    std::printf("%d\n", booked);
    return 0;
}

// One program's start and first sale; prints "ok MS" or "failed MS".
int first(const QString& file, bool engineWait)
{
    QElapsedTimer t;
    try {
        Database db = OpenDataFile(file, key);
        if (engineWait)
            sqlite3_busy_timeout(db.dataFile().handle(), engineBusyTimeoutMs);
        t.start();
        BookSale(db, sale(0));
        std::printf("ok %lld\n", t.elapsed());
    } catch (const DbError& e) {
        std::printf("failed %lld %s\n", t.isValid() ? t.elapsed() : -1LL, qPrintable(e.text().simplified()));
    }
    return 0;
}

struct Result {
    int failed = 0;
    Samples waits;    // seconds, successful first sales only
    Samples failures; // seconds waited before the failure
    double bookingsPerSecond = 0;
};

void round(const QString& file, int waiters, bool engineWait, Result& out)
{
    const QString self = QCoreApplication::applicationFilePath();
    const int seconds = 40;
    QProcess booker;
    booker.start(self, {QStringLiteral("--book"), file, QString::number(seconds)});
    booker.waitForStarted();
    QThread::msleep(500);
    std::vector<std::unique_ptr<QProcess>> started;
    for (int i = 0; i < waiters; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(self, {QStringLiteral("--first"), file, engineWait ? QStringLiteral("engine") : QStringLiteral("program")});
        started.push_back(std::move(p));
        QThread::msleep(150);
    }
    for (auto& p : started) {
        p->waitForFinished(-1);
        const QList<QByteArray> words = p->readAllStandardOutput().trimmed().split(' ');
        if (words.value(0) == "ok")
            out.waits.add(words.value(1).toDouble() / 1000);
        else {
            ++out.failed;
            out.failures.add(words.value(1).toDouble() / 1000);
            if (out.failed == 1)
                std::printf("  a failure: %s\n", words.mid(2).join(' ').constData());
        }
    }
    booker.waitForFinished(-1);
    out.bookingsPerSecond = booker.readAllStandardOutput().trimmed().toDouble() / seconds;
}

void report(const char* what, const Result& r, int waiters)
{
    std::printf("%s: %d of %d first sales failed; booker %.0f bookings/s\n", what, r.failed, waiters, r.bookingsPerSecond);
    if (!r.waits.empty()) {
        PrintSeconds("  wait of a first sale", r.waits);
        std::printf("  90th percentile %.3f s, 99th %.3f s\n", r.waits.at(0.9), r.waits.at(0.99));
    }
    if (!r.failures.empty())
        PrintSeconds("  wait before a failure", r.failures);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--book"))
        return book(args.value(2), args.value(3).toInt());
    if (args.value(1) == QLatin1String("--first"))
        return first(args.value(2), args.value(3) == QLatin1String("engine"));

    const int waiters = args.size() > 1 ? args[1].toInt() : 40;
    const int rounds = args.size() > 2 ? args[2].toInt() : 4;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.dll"));
    {
        Database db = Database::create(file, key);
        CreateSchema(db);
        FillBenchGoods(db, 100, 1e9);
    }
    Result program, engine;
    for (int r = 0; r < rounds; ++r) {
        const bool engineFirst = r % 2 == 1;
        round(file, waiters, engineFirst, engineFirst ? engine : program);
        round(file, waiters, !engineFirst, engineFirst ? program : engine);
    }
    report("the program's wait", program, waiters * rounds);
    report("the engine's busy time-out", engine, waiters * rounds);
    return 0;
}
