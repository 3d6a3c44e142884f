#include "Database.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "Schema.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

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

double sum(Database& db, const QString& sql, const QString& no)
{
    return db.query(sql, {no}).value(0, 0).toDouble();
}

} // namespace

class tst_stockbooking : public QObject {
    Q_OBJECT
private slots:
    void twoProgramsNeverLoseStock();
};

// Two programs on one data file, each booking at once on the same goods: every stock is what
// the bookings add up to, whatever the order they came in, and no sale takes more than is there.
void tst_stockbooking::twoProgramsNeverLoseStock()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.dll"));
    {
        Database db = Database::create(file, Key);
        CreateSchema(db);
        for (const QString& no : GoodsNos)
            db.exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia, jiecun) values (?, ?, ?, ?)"),
                    {no, StartStock, CostPrice, StartStock * CostPrice});
    }
    constexpr int bookings = 500;
    Till first, second;
    // Both open before either books: starting up is not what is tested here.
    Database one = OpenDataFile(file, Key), two = OpenDataFile(file, Key);
    std::thread a(runTill, std::ref(one), 1u, bookings, std::ref(first));
    std::thread b(runTill, std::ref(two), 2u, bookings, std::ref(second));
    a.join();
    b.join();

    QVERIFY2(first.faults.isEmpty(), qPrintable(first.faults.join('\n')));
    QVERIFY2(second.faults.isEmpty(), qPrintable(second.faults.join('\n')));
    Database db = OpenDataFile(file, Key);
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(),
             first.sales + second.sales);
    QCOMPARE(db.query(QStringLiteral("select count(*) from jinhuojilu")).value(0, 0).toInt(),
             first.purchases + second.purchases);
    for (const QString& no : GoodsNos) {
        const ResultSet goods = GoodsByNumber(db, no);
        const double stock = goods.value(0, QStringLiteral("hNum")).toDouble();
        const double bought = sum(db, QStringLiteral("select total(jNum) from jinhuojilu where jNo = ?"), no);
        const double sold = sum(db, QStringLiteral("select total(xNum) from xiaoshoujilu where xNo = ?"), no);
        QCOMPARE(QByteArray::number(stock, 'g', 17), QByteArray::number(StartStock + bought - sold, 'g', 17));
        QVERIFY2(stock >= 0, qPrintable(no));
        QCOMPARE(goods.value(0, QStringLiteral("jiecun")).toDouble(), stock * CostPrice);
    }
    qInfo("sales %d + %d, purchases %d + %d, refused at the booking %d + %d, at the calculation %d + %d",
          first.sales, second.sales, first.purchases, second.purchases, first.refusals, second.refusals,
          first.seenBeforeCalculation, second.seenBeforeCalculation);
}

QTEST_GUILESS_MAIN(tst_stockbooking)
#include "tst_stockbooking.moc"
