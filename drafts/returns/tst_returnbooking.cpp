#include "CounterQueries.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "RetailPrice.h"
#include "ReturnBooking.h"
#include "SaleBooking.h"
#include "SalesRecords.h"
#include "SalesStatistics.h"
#include "TestShop.h"
#include "TicketBooking.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {

const QDate Day(2026, 1, 5);

// A shop with a ticket of the day: 3 shirts NZ001 (cost 12.5, 19.90 each) and 1 trousers
// NZ002 (cost 20, 35.00), 抹零 0.70 off 94.70: the lines booked at 59.26 and 34.74 (the 70 fen
// spread: 5970 × 70 / 9470 = 44.13, 3500 × 70 / 9470 = 25.87, rounded down 44 + 25, the fen
// left to the larger remainder, the trousers').
struct ReturnShop {
    TestShop shop;
    QString ticket;
    ReturnShop()
    {
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 5, 20, QStringLiteral("裤子"));
        shop.addGoods(QStringLiteral("NZ003"), 2, 5, QStringLiteral("袜子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        SetRetailPrice(shop.db(), QStringLiteral("NZ003"), 9.5);
        Ticket t;
        int at = 0;
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ001")), &at);
        t.setQuantity(at, QStringLiteral("3"));
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ002")));
        const TicketDiscount discount{TicketDiscount::Kind::Amount, 0.7};
        const TicketOutcome o = BookTicket(shop.db(), t, discount, {QStringLiteral("现金"), 9400},
                                           QStringLiteral("admin"), QDateTime(Day, QTime(10, 0)));
        if (o.outcome != BookingOutcome::Booked)
            qFatal("ticket not booked");
        ticket = o.ticket.number;
    }
    std::vector<SoldLine> lines() { return *SoldLinesOfTicket(shop.db(), ticket); }
    ReturnOutcome giveBack(std::vector<ReturnEntry> entries, Ticket newLines = {}, bool moneyOnly = false)
    {
        ReturnRequest r;
        r.lines = std::move(entries);
        r.newLines = std::move(newLines);
        r.moneyOnly = moneyOnly;
        r.payment = QStringLiteral("现金");
        r.operatorName = QStringLiteral("admin");
        r.when = QDateTime(Day.addDays(1), QTime(11, 0));
        return BookReturn(shop.db(), r);
    }
    qint64 count(const char* table)
    {
        return shop.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
    double stock(const char* no)
    {
        return shop.scalar(QStringLiteral("select hNum from Huopin where hNo = ?"), {QString::fromLatin1(no)}).toDouble();
    }
};

} // namespace

class tst_returnbooking : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", TestShop::onServer() ? "server" : "data file"); }
    void returnPutsStockAndMoneyBack();
    void partsGiveBackWhatTheWholeWould();
    void returnRefusals_data();
    void returnRefusals();
    void goodsGoneRefusedOrMoneyOnly();
    void exchangeIsReturnAndSaleTogether();
    void exchangeOverStockRefusesAll();
    void saleOfTheSalesWindowReturns();
    void dayOfSalesReturnsAndExchange();
    void twoTillsReturnTheSameLine();
};

// Two of the three shirts back: the stock rises by two and keeps its value at the sale's cost
// price; a sales row of −2 at the sale's prices, its profit negative; the money is two thirds
// of what the line was paid.
void tst_returnbooking::returnPutsStockAndMoneyBack()
{
    ReturnShop s;
    const std::vector<SoldLine> lines = s.lines();
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].paid, Fen(5926));
    QCOMPARE(s.stock("NZ001"), 7.0);
    const ReturnOutcome o = s.giveBack({{lines[0].salesRow, 2}});
    QVERIFY2(o.booked, qPrintable(o.refusal));
    QCOMPARE(o.number, QStringLiteral("T20260106-0001"));
    QCOMPARE(o.refund, Fen(3951)); // 59.26 × 2 / 3 = 39.5067
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.shop.scalar(QStringLiteral("select jiecun from Huopin where hNo = 'NZ001'")).toDouble(), 9 * 12.5);
    const ResultSet back = s.shop.db().query(
        QStringLiteral("select xNum, xRukujia, xXiaojia, xLirun, xshijian from xiaoshoujilu where xNum < 0"));
    QCOMPARE(back.recordCount(), 1);
    QCOMPARE(back.value(0, 0).toDouble(), -2.0);
    QCOMPARE(back.value(0, 1).toDouble(), 12.5);
    QCOMPARE(back.value(0, 2).toDouble(), lines[0].salePrice);
    QCOMPARE(back.text(0, QStringLiteral("xLirun")), NumberText((lines[0].salePrice - 12.5) * -2));
    QCOMPARE(back.value(0, 4).toDate(), Day.addDays(1));
    QCOMPARE(s.lines()[0].returned, 2.0);
    QCOMPARE(s.lines()[0].returnable(), 1.0);
}

void tst_returnbooking::partsGiveBackWhatTheWholeWould()
{
    ReturnShop s;
    const qint64 shirts = s.lines()[0].salesRow;
    Fen back = 0;
    for (int i = 0; i < 3; ++i) {
        const ReturnOutcome o = s.giveBack({{shirts, 1}});
        QVERIFY2(o.booked, qPrintable(o.refusal));
        back += o.refund;
    }
    QCOMPARE(back, Fen(5926));
    QCOMPARE(s.giveBack({{shirts, 0.5}}).refusal.left(9), QStringLiteral("退货数量超过可退数量"));
}

void tst_returnbooking::returnRefusals_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("more than sold") << 3.5 << "退货数量超过可退数量!";
    QTest::newRow("nothing") << 0.0 << "退货数量必须大于 0!";
    QTest::newRow("negative") << -1.0 << "退货数量必须大于 0!";
    QTest::newRow("a fraction") << 0.5 << "";
}

void tst_returnbooking::returnRefusals()
{
    QFETCH(double, quantity);
    QFETCH(QString, refusal);
    ReturnShop s;
    const ReturnOutcome o = s.giveBack({{s.lines()[0].salesRow, quantity}});
    QCOMPARE(o.booked, refusal.isEmpty());
    QVERIFY2(o.refusal.startsWith(refusal), qPrintable(o.refusal));
    QCOMPARE(s.count("tuihuo"), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(s.count("xiaoshoujilu"), refusal.isEmpty() ? 3 : 2);
    QCOMPARE(s.stock("NZ001"), 7 + (refusal.isEmpty() ? quantity : 0));
}

// The trousers deleted from the catalogue since: refused, naming them; an administrator may
// give the money back alone, the sales row still negative, no stock anywhere.
void tst_returnbooking::goodsGoneRefusedOrMoneyOnly()
{
    ReturnShop s;
    const qint64 trousers = s.lines()[1].salesRow;
    s.shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'NZ002'"));
    ReturnOutcome o = s.giveBack({{trousers, 1}});
    QVERIFY(!o.booked);
    QVERIFY2(o.refusal.contains(QStringLiteral("NZ002")), qPrintable(o.refusal));
    QCOMPARE(s.count("xiaoshoujilu"), 2);
    o = s.giveBack({{trousers, 1}}, {}, true);
    QVERIFY2(o.booked, qPrintable(o.refusal));
    QCOMPARE(o.refund, Fen(3474));
    QCOMPARE(s.shop.scalar(QStringLiteral("select xLirun from xiaoshoujilu where xNum < 0")).toDouble(), -(34.74 - 20));
    QCOMPARE(s.count("Huopin"), 2);
}

// Two shirts back, socks taken instead: one transaction, the new goods a ticket of their own.
void tst_returnbooking::exchangeIsReturnAndSaleTogether()
{
    ReturnShop s;
    Ticket socks;
    int at = 0;
    socks.scan(*ScanGoods(s.shop.db(), QStringLiteral("NZ003")), &at);
    socks.setQuantity(at, QStringLiteral("2"));
    const ReturnOutcome o = s.giveBack({{s.lines()[0].salesRow, 2}}, socks);
    QVERIFY2(o.booked, qPrintable(o.refusal));
    QCOMPARE(o.refund, Fen(3951));
    QCOMPARE(o.newDue, Fen(1900));
    QCOMPARE(o.difference(), Fen(-2051)); // 20.51 back to the customer
    QCOMPARE(o.newTicket, QStringLiteral("20260106-0001"));
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.stock("NZ003"), 0.0);
    QCOMPARE(s.shop.scalar(QStringLiteral("select tChae from tuihuo")).toDouble(), -20.51);
    QCOMPARE(s.shop.scalar(QStringLiteral("select tHuanPID from tuihuo")).toLongLong(),
             TicketByNumber(s.shop.db(), o.newTicket)->id);
}

void tst_returnbooking::exchangeOverStockRefusesAll()
{
    ReturnShop s;
    Ticket socks;
    int at = 0;
    socks.scan(*ScanGoods(s.shop.db(), QStringLiteral("NZ003")), &at);
    socks.setQuantity(at, QStringLiteral("2"));
    s.shop.db().exec(QStringLiteral("update Huopin set hNum = 1 where hNo = 'NZ003'")); // another till sold one
    const ReturnOutcome o = s.giveBack({{s.lines()[0].salesRow, 2}}, socks);
    QVERIFY(!o.booked);
    QCOMPARE(o.refusal, QStringLiteral("超过库存最大限额!\n货品编号: NZ003"));
    QCOMPARE(s.stock("NZ001"), 7.0);
    QCOMPARE(s.count("tuihuo"), 0);
    QCOMPARE(s.count("xiaopiao"), 1);
    QCOMPARE(s.count("xiaoshoujilu"), 2);
}

// A sale booked in the sales window has no ticket: found by its day and goods number.
void tst_returnbooking::saleOfTheSalesWindowReturns()
{
    ReturnShop s;
    const SaleEntry sale{Day, QStringLiteral("NZ003"), QStringLiteral("袜子"), {}, {}, QStringLiteral("5"),
                         QStringLiteral("9.5"), QStringLiteral("2")};
    QCOMPARE(BookSale(s.shop.db(), sale), BookingOutcome::Booked);
    const std::vector<SoldLine> found = SoldLinesOfDay(s.shop.db(), Day, QStringLiteral("nz003"));
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0].ticketLine, 0);
    QCOMPARE(found[0].paid, Fen(1900));
    const ReturnOutcome o = s.giveBack({{found[0].salesRow, 1}});
    QVERIFY2(o.booked, qPrintable(o.refusal));
    QCOMPARE(o.refund, Fen(950));
    QCOMPARE(s.stock("NZ003"), 1.0);
    QVERIFY(SoldLinesOfDay(s.shop.db(), Day.addDays(1), QStringLiteral("NZ003")).empty()); // the return is no sale
}

// A day's records by hand: the ticket (shirts 3 × 19.7533…, trousers 34.74), a sale of the
// sales window (socks 2 × 9.50), a return of one shirt, an exchange of the trousers for a pair
// of socks, and the socks' sale deleted in the sales records. All on one day.
void tst_returnbooking::dayOfSalesReturnsAndExchange()
{
    ReturnShop s;
    const std::vector<SoldLine> lines = s.lines();
    s.shop.db().exec(QStringLiteral("update xiaoshoujilu set xshijian = ?"), {Day.addDays(1)});
    const SaleEntry socksSale{Day.addDays(1), QStringLiteral("NZ003"), QStringLiteral("袜子"), {}, {}, QStringLiteral("5"),
                              QStringLiteral("9.5"), QStringLiteral("2")};
    QCOMPARE(BookSale(s.shop.db(), socksSale), BookingOutcome::Booked);
    QVERIFY(s.giveBack({{lines[0].salesRow, 1}}).booked);
    s.shop.db().exec(QStringLiteral("update Huopin set hNum = 1 where hNo = 'NZ003'"));
    Ticket socks;
    socks.scan(*ScanGoods(s.shop.db(), QStringLiteral("NZ003")));
    QVERIFY(s.giveBack({{lines[1].salesRow, 1}}, socks).booked);
    DeleteSale(s.shop.db(), s.shop.scalar(QStringLiteral("select XID from xiaoshoujilu where xNo = 'NZ003' and xNum = 2")).toLongLong());

    // Left in the records: shirts +3 and −1 at 19.7533333333333 (cost 12.5), trousers +1 and −1 at
    // 34.74 (cost 20), socks +1 at 9.5 (cost 5) from the exchange.
    const double shirt = 59.26 / 3;
    const double profit = (shirt - 12.5) * 3 + (shirt - 12.5) * -1 + (34.74 - 20) - (34.74 - 20) + (9.5 - 5);
    const ResultSet rows = RunSalesQuery(s.shop.db(), SalesQuery::day(Day.addDays(1)));
    QCOMPARE(rows.recordCount(), 5);
    const SalesTotals totals = TotalsOf(rows);
    QCOMPARE(totals.records, qint64(5));
    QCOMPARE(NumberText(totals.profit), NumberText(profit)); // 19.0066666666667
    const SalesStatistics st = GatherStatistics(s.shop.db(), {Day.addDays(1), Day.addDays(1)}, Grouping::Day, Day.addDays(1));
    for (const SalesFigures& f : {st.total, st.todaySales}) {
        QCOMPARE(f.sales, qint64(5));
        QCOMPARE(f.pieces, 3.0); // 3 − 1 + 1 − 1 + 1
        QCOMPARE(NumberText(f.revenue), NumberText(shirt * 2 + 9.5));
        QCOMPARE(NumberText(f.profit), NumberText(profit));
    }
}

// Two tills give back the last shirts of one line at the same moment: one gets them, the
// other is told nothing is left to return.
void tst_returnbooking::twoTillsReturnTheSameLine()
{
    ReturnShop s;
    const qint64 shirts = s.lines()[0].salesRow;
    std::vector<Database> tills;
    for (int t = 0; t < 2; ++t)
        tills.push_back(OpenShop(s.shop.ctx.settings, s.shop.folder()));
    std::atomic<int> ready = 0;
    std::vector<ReturnOutcome> outcomes(2);
    std::vector<QString> faults(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            ReturnRequest r;
            r.lines = {{shirts, 2}};
            r.payment = QStringLiteral("现金");
            r.operatorName = QStringLiteral("till");
            r.when = QDateTime(Day, QTime(12, 0));
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            try {
                outcomes[size_t(t)] = BookReturn(tills[size_t(t)], r);
            } catch (const DbError& e) {
                faults[size_t(t)] = e.text();
            }
        });
    for (std::thread& t : threads)
        t.join();
    QVERIFY2(faults[0].isEmpty() && faults[1].isEmpty(), qPrintable(faults[0] + faults[1]));
    QCOMPARE(int(outcomes[0].booked) + int(outcomes[1].booked), 1);
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.lines()[0].returned, 2.0);
}

QTEST_MAIN(tst_returnbooking)
#include "tst_returnbooking.moc"
