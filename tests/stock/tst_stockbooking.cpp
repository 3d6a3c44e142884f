#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "postgres/ServerConnection.h"
#include "TestShop.h"
#include "Transaction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
const QStringList GoodsNos = {QStringLiteral("NZ001"), QStringLiteral("NZ002"), QStringLiteral("NZ003")};
constexpr double StartStock = 10;
constexpr double CostPrice = 12.5; // the catalogue's too, so both rules keep jiecun at hNum x 12.5

// What one program booked and what it was told.
struct Till {
    int sales = 0;
    int purchases = 0;
    int refusals = 0;
    int seenBeforeCalculation = 0; // sales the calculation already refused, as the window would
    QStringList faults;            // any other answer: unknown goods, an error
};

// Half-unit quantities: every sum is exact in a double, so the stock must come out exact.
QString halves(QRandomGenerator& random, int most)
{
    return QString::number(double(1 + random.bounded(most * 2)) / 2);
}

// A sale as the sales window makes it: the calculation reads the goods first, outside the
// booking, and refuses a quantity above that stock; the store then books.
void sell(Database& db, const QString& no, const QString& quantity, Till& till)
{
    const double stock = GoodsByNumber(db, no).value(0, QStringLiteral("hNum")).toDouble();
    if (!WorkOutSale(stock, CostPrice, 20, quantity.toDouble())) {
        ++till.seenBeforeCalculation;
        return;
    }
    std::this_thread::yield(); // the operator's pause between calculating and storing
    const SaleEntry sale{QDate(2026, 1, 5), no, QStringLiteral("衬衫"), QStringLiteral("男装"), QStringLiteral("件"),
                         QStringLiteral("12.5"), QStringLiteral("20"), quantity};
    switch (BookSale(db, sale)) {
    case BookingOutcome::Booked:
        ++till.sales;
        break;
    case BookingOutcome::OverStock:
        ++till.refusals;
        break;
    case BookingOutcome::UnknownGoods:
        till.faults << QStringLiteral("unknown goods %1").arg(no);
    }
}

void buy(Database& db, const QString& no, const QString& quantity, Till& till)
{
    const PurchaseEntry delivery{QDate(2026, 1, 5), no, QStringLiteral("老王"), QStringLiteral("12.5"), quantity, {}};
    if (BookPurchase(db, delivery) == BookingOutcome::Booked)
        ++till.purchases;
    else
        till.faults << QStringLiteral("purchase of %1 not booked").arg(no);
}

// One program on its own connection: bookings sales and purchases on the same few goods.
void runTill(Database& db, quint32 seed, int bookings, Till& till)
{
    try {
        QRandomGenerator random(seed);
        for (int i = 0; i < bookings; ++i) {
            const QString& no = GoodsNos[random.bounded(GoodsNos.size())];
            if (random.bounded(2))
                sell(db, no, halves(random, 4), till);
            else
                buy(db, no, halves(random, 3), till);
        }
    } catch (const DbError& e) {
        till.faults << e.text();
    }
}

// The few goods at their start, on the engine the tests run on: a data file, or a fresh
// database on the test server (dropped at the end). Each connect() is another program's
// connection, opened as the program opens the shop.
class BookingShop {
public:
    BookingShop()
    {
        if (TestShop::onServer()) {
            static int made = 0;
            database_ = QStringLiteral("kt_booking_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
            onPostgres(QStringLiteral("create database %1").arg(database_));
        }
        Database db = TestShop::onServer() ? Database::connect(TestServer(database_), TestServerPassword())
                                           : Database::create(file(), Key);
        CreateSchema(db);
        for (const QString& no : GoodsNos)
            db.exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia, jiecun) values (?, ?, ?, ?)"),
                    {no, StartStock, CostPrice, StartStock * CostPrice});
    }
    ~BookingShop()
    {
        if (!database_.isEmpty())
            onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(database_));
    }
    BookingShop(const BookingShop&) = delete;
    BookingShop& operator=(const BookingShop&) = delete;

    QString database() const { return database_; }
    Database connect() const
    {
        return database_.isEmpty() ? OpenDataFile(file(), Key) : OpenServer(TestServer(database_), TestServerPassword());
    }

private:
    QString file() const { return dir_.filePath(QStringLiteral("config.dll")); }
    static void onPostgres(const QString& sql)
    {
        Database db = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
        db.exec(sql);
    }

    QTemporaryDir dir_;
    QString database_;
};

double sum(Database& db, const QString& sql, const QString& no)
{
    return db.query(sql, {no}).value(0, 0).toDouble();
}

} // namespace

class tst_stockbooking : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tillsNeverLoseStock_data();
    void tillsNeverLoseStock();
    void secondBookingWaitsForTheFirst();
    void serverConflictRunsTheBookingAgain_data();
    void serverConflictRunsTheBookingAgain();
    void stoppedTillHoldsNoOtherTillForLong();
};

void tst_stockbooking::initTestCase()
{
    qInfo("engine: %s", TestShop::onServer() ? "server" : "data file");
}

void tst_stockbooking::tillsNeverLoseStock_data()
{
    QTest::addColumn<int>("tills");
    QTest::newRow("two programs") << 2;
    QTest::newRow("four tills") << 4;
}

// Programs on one shop, each on its own connection booking at once on the same goods: every
// stock is what the bookings add up to, whatever the order they came in, and no sale takes
// more than is there.
void tst_stockbooking::tillsNeverLoseStock()
{
    QFETCH(int, tills);
    BookingShop shop;
    constexpr int bookings = 500;
    std::vector<Till> results(static_cast<size_t>(tills));
    // All open before any books: starting up is not what is tested here.
    std::vector<Database> connections;
    for (int t = 0; t < tills; ++t)
        connections.push_back(shop.connect());
    std::vector<std::thread> threads;
    for (int t = 0; t < tills; ++t)
        threads.emplace_back(runTill, std::ref(connections[size_t(t)]), quint32(t + 1), bookings, std::ref(results[size_t(t)]));
    for (std::thread& thread : threads)
        thread.join();

    int sales = 0, purchases = 0;
    for (const Till& till : results) {
        QVERIFY2(till.faults.isEmpty(), qPrintable(till.faults.join('\n')));
        sales += till.sales;
        purchases += till.purchases;
        qInfo("sales %d, purchases %d, refused at the booking %d, at the calculation %d", till.sales, till.purchases,
              till.refusals, till.seenBeforeCalculation);
    }
    Database db = shop.connect();
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(), sales);
    QCOMPARE(db.query(QStringLiteral("select count(*) from jinhuojilu")).value(0, 0).toInt(), purchases);
    for (const QString& no : GoodsNos) {
        const ResultSet goods = GoodsByNumber(db, no);
        const double stock = goods.value(0, QStringLiteral("hNum")).toDouble();
        const double bought = sum(db, QStringLiteral("select total(jNum) from jinhuojilu where jNo = ?"), no);
        const double sold = sum(db, QStringLiteral("select total(xNum) from xiaoshoujilu where xNo = ?"), no);
        QCOMPARE(QByteArray::number(stock, 'g', 17), QByteArray::number(StartStock + bought - sold, 'g', 17));
        QVERIFY2(stock >= 0, qPrintable(no));
        QCOMPARE(goods.value(0, QStringLiteral("jiecun")).toDouble(), stock * CostPrice);
    }
}

// While one program's booking holds the goods, a second program's sale of the same goods
// neither writes beside it nor reads the stock from before it: it waits, then works from
// what the first stored (here: too little left, so it is refused and stores nothing).
void tst_stockbooking::secondBookingWaitsForTheFirst()
{
    BookingShop shop;
    Database first = shop.connect(), second = shop.connect();
    const QString no = GoodsNos[0];
    std::atomic<bool> done = false;
    BookingOutcome outcome = BookingOutcome::Booked;
    QString fault;
    std::unique_ptr<std::thread> seller;
    {
        Transaction tx(first);
        LockGoodsByNumber(first, no);
        first.exec(QStringLiteral("update Huopin set hNum = 1, jiecun = ? where hNo = ?"), {CostPrice, no});
        seller = std::make_unique<std::thread>([&] {
            try {
                const SaleEntry sale{QDate(2026, 1, 5), no, {}, {}, {}, QStringLiteral("12.5"), QStringLiteral("20"),
                                     QStringLiteral("2")};
                outcome = BookSale(second, sale);
            } catch (const DbError& e) {
                fault = e.text();
            }
            done = true;
        });
        // Long enough for a second booking that does not wait to have been stored.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const bool waited = !done;
        tx.commit();
        seller->join();
        QVERIFY2(waited, "the second sale did not wait for the first booking");
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(outcome, BookingOutcome::OverStock);
    Database db = shop.connect();
    QCOMPARE(GoodsByNumber(db, no).value(0, QStringLiteral("hNum")).toDouble(), 1.0);
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(), 0);
}

void tst_stockbooking::serverConflictRunsTheBookingAgain_data()
{
    QTest::addColumn<int>("conflicts");
    QTest::addColumn<bool>("booked");
    QTest::newRow("twice, then through") << 2 << true;
    QTest::newRow("every time") << 100 << false;
}

// A serialization failure or deadlock the server reports in the middle of a sale (here made
// by a trigger, the first times the sales row is written) runs the whole booking again; when
// it keeps failing, the operator is told, and nothing of the sale is stored.
void tst_stockbooking::serverConflictRunsTheBookingAgain()
{
    if (!TestShop::onServer())
        QSKIP("a server's conflicts");
    QFETCH(int, conflicts);
    QFETCH(bool, booked);
    BookingShop shop;
    Database db = shop.connect();
    db.exec(QStringLiteral("create sequence conflicts"));
    db.exec(QStringLiteral("create function conflict() returns trigger language plpgsql as $f$ begin "
                           "if nextval('conflicts') <= %1 then "
                           "raise exception 'could not serialize access' using errcode = 'serialization_failure'; "
                           "end if; return new; end $f$").arg(conflicts));
    db.exec(QStringLiteral("create trigger conflict before insert on xiaoshoujilu for each row execute function conflict()"));
    const SaleEntry sale{QDate(2026, 1, 5), GoodsNos[0], {}, {}, {}, QStringLiteral("12.5"), QStringLiteral("20"),
                         QStringLiteral("2")};
    QString message;
    try {
        QCOMPARE(BookSale(db, sale), BookingOutcome::Booked);
    } catch (const DbError& e) {
        message = e.text();
    }
    QCOMPARE(message.isEmpty(), booked);
    if (!booked)
        QVERIFY2(message.contains(QStringLiteral("没有记账")), qPrintable(message));
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(), booked ? 1 : 0);
    QCOMPARE(GoodsByNumber(db, GoodsNos[0]).value(0, QStringLiteral("hNum")).toDouble(), booked ? StartStock - 2 : StartStock);
}

namespace {

// One sale of a unit of no, and how long the booking took in seconds; message is what the
// operator was told when it failed.
bool timedSale(Database& db, const QString& no, double* seconds, QString* message)
{
    const SaleEntry sale{QDate(2026, 1, 5), no, {}, {}, {}, QStringLiteral("12.5"), QStringLiteral("20"), QStringLiteral("1")};
    QElapsedTimer t;
    t.start();
    bool booked = false;
    try {
        booked = BookSale(db, sale) == BookingOutcome::Booked;
    } catch (const DbError& e) {
        *message = e.text();
    }
    *seconds = t.nsecsElapsed() / 1e9;
    return booked;
}

} // namespace

// A till stopped inside its booking (a hung program, a laptop gone to sleep) after it locked
// a goods row: another till's booking on that goods gives up after the lock wait with a
// message, other goods book at once, and once the server has ended the stopped till's
// transaction the goods book again; the stopped till, woken, stores nothing.
void tst_stockbooking::stoppedTillHoldsNoOtherTillForLong()
{
#ifndef Q_OS_UNIX
    QSKIP("stops a process with SIGSTOP");
#else
    if (!TestShop::onServer())
        QSKIP("a data file's lock is the engine's own, waited on for its busy time");
    BookingShop shop;
    Database db = shop.connect();
    QProcess stopped;
    stopped.start(QStringLiteral(STOPPED_TILL), {shop.database(), GoodsNos[0]});
    QVERIFY(stopped.waitForStarted());
    while (!stopped.canReadLine())
        QVERIFY2(stopped.waitForReadyRead(10000), qPrintable(stopped.readAllStandardError()));
    QCOMPARE(stopped.readLine().trimmed(), QByteArray("locked"));
    QCOMPARE(::kill(pid_t(stopped.processId()), SIGSTOP), 0);
    QElapsedTimer sinceStopped;
    sinceStopped.start();

    double seconds = 0;
    QString message;
    QVERIFY2(timedSale(db, GoodsNos[1], &seconds, &message), qPrintable(message));
    QVERIFY2(seconds < 2, qPrintable(QString::number(seconds)));

    QVERIFY(!timedSale(db, GoodsNos[0], &seconds, &message));
    QVERIFY2(message.startsWith(QStringLiteral("其他收银台正在为货品 %1 记账, 请稍后再试").arg(GoodsNos[0])), qPrintable(message));
    QVERIFY2(seconds > ServerLockWaitSeconds - 0.5 && seconds < ServerLockWaitSeconds + 3, qPrintable(QString::number(seconds)));

    bool booked = false;
    while (!booked && sinceStopped.elapsed() < 1000 * (ServerIdleInTransactionSeconds + 2 * ServerLockWaitSeconds + 5))
        booked = timedSale(db, GoodsNos[0], &seconds, &message);
    QVERIFY2(booked, qPrintable(message));
    QVERIFY2(sinceStopped.elapsed() > 1000 * (ServerIdleInTransactionSeconds - 1), qPrintable(QString::number(sinceStopped.elapsed())));

    QCOMPARE(::kill(pid_t(stopped.processId()), SIGCONT), 0);
    stopped.write("\n");
    stopped.closeWriteChannel();
    QVERIFY(stopped.waitForFinished(20000));
    QCOMPARE(stopped.exitCode(), 3);
    QVERIFY2(stopped.readAllStandardError().contains("连接"), "the woken till was not told its link is gone");
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(), 2);
    QCOMPARE(GoodsByNumber(db, GoodsNos[0]).value(0, QStringLiteral("hNum")).toDouble(), StartStock - 1);
#endif
}

QTEST_MAIN(tst_stockbooking)
#include "tst_stockbooking.moc"
