#include "CounterQueries.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "HtmlTable.h"
#include "NumberFormat.h"
#include "RetailPrice.h"
#include "ReturnBooking.h"
#include "SaleBooking.h"
#include "SalesRecords.h"
#include "SalesStatistics.h"
#include "Schema.h"
#include "TestShop.h"
#include "TicketBooking.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

namespace {

const QDate Day(2026, 1, 5);
const QDateTime NextMorning(Day.addDays(1), QTime(11, 0));

Ticket ticketOf(const Database& db, const QString& no, const QString& quantity)
{
    Ticket t;
    int at = 0;
    if (!t.scan(*ScanGoods(db, no), &at).isEmpty() || !t.setQuantity(at, quantity).isEmpty())
        qFatal("the ticket refused %s", qPrintable(no));
    return t;
}

// A shop with a ticket of the day: 3 shirts NZ001 (cost 12.5) at 19.90 and a pair of
// trousers NZ002 (cost 20) at 35.00, 抹零 0.70 off 94.70. The 70 fen spread: 5970 × 70 / 9470
// = 44.13 and 3500 × 70 / 9470 = 25.87, rounded down 44 + 25, the fen left over to the
// larger remainder (the trousers'): the lines are booked at 59.26 and 34.74. Socks NZ003
// (cost 5, 9.50) are for the exchanges.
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
        Ticket t = ticketOf(shop.db(), QStringLiteral("NZ001"), QStringLiteral("3"));
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ002")));
        const TicketOutcome o = BookTicket(shop.db(), t, {TicketDiscount::Kind::Amount, 0.7}, {QStringLiteral("现金"), 9400},
                                           QStringLiteral("admin"), QDateTime(Day, QTime(10, 0)));
        if (o.outcome != BookingOutcome::Booked)
            qFatal("ticket not booked");
        ticket = o.ticket.number;
    }
    std::vector<SoldLine> lines() { return *SoldLinesOfTicket(shop.db(), ticket); }
    ReturnOutcome giveBack(std::vector<ReturnEntry> entries, Ticket newLines = {}, bool moneyOnly = false,
                           QDateTime when = NextMorning)
    {
        ReturnRequest r;
        r.lines = std::move(entries);
        r.newLines = std::move(newLines);
        r.moneyOnly = moneyOnly;
        r.payment = QStringLiteral("现金");
        r.operatorName = QStringLiteral("admin");
        r.when = when;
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

// What the day of dayOfReturnsAndExchange left: the sales records' list and totals, the
// export, the statistics of the day and today's summary.
struct DayFigures {
    qint64 records = 0;
    double pieces = 0, revenue = 0, profit = 0;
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
    void refusedWhenNothingIsLeftToFind();
    void goodsGoneRefusedOrMoneyOnly();
    void exchangeIsReturnAndSaleTogether();
    void exchangeOverStockRefusesAll();
    void saleOfTheSalesWindowReturns();
    void dayOfReturnsAndExchange_data();
    void dayOfReturnsAndExchange();
    void twoTillsReturnTheSameLine();
};

// Two of the three shirts back: the stock rises by two and keeps its value at the sale's
// cost price; a sales row of −2 at the sale's prices, its profit negative; the money is
// two thirds of what the line was paid.
void tst_returnbooking::returnPutsStockAndMoneyBack()
{
    ReturnShop s;
    const std::vector<SoldLine> lines = s.lines();
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].paid, Fen(5926));
    QCOMPARE(lines[1].paid, Fen(3474));
    QCOMPARE(s.stock("NZ001"), 7.0);
    const ReturnOutcome o = s.giveBack({{lines[0].salesRow, 2}});
    QVERIFY2(o.isBooked(), qPrintable(o.refusal));
    QCOMPARE(o.booked.number, QStringLiteral("T20260106-0001"));
    QCOMPARE(o.booked.originalTicket, s.ticket);
    QCOMPARE(o.booked.refund, Fen(3951)); // 59.26 × 2 / 3 = 39.5067
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.shop.scalar(QStringLiteral("select jiecun from Huopin where hNo = 'NZ001'")).toDouble(), 9 * 12.5);
    const ResultSet back = s.shop.db().query(
        QStringLiteral("select xNum, xRukujia, xXiaojia, xLirun, xshijian, XID from xiaoshoujilu where xNum < 0"));
    QCOMPARE(back.recordCount(), 1);
    QCOMPARE(back.value(0, 0).toDouble(), -2.0);
    QCOMPARE(back.value(0, 1).toDouble(), 12.5);
    QCOMPARE(back.value(0, 2).toDouble(), lines[0].salePrice);
    QCOMPARE(back.value(0, 3).toDouble(), (lines[0].salePrice - 12.5) * -2);
    QCOMPARE(back.value(0, 4).toDate(), Day.addDays(1));
    QCOMPARE(back.value(0, 5).toLongLong(), o.booked.lines.at(0).salesRow);
    const ResultSet stored = s.shop.db().query(
        QStringLiteral("select t.tYingtui, t.tFukuan, t.tCaozuoyuan, h.thYuanXID, h.thNum, h.thJine, h.thJinqian "
                       "from tuihuo t join tuihuohang h on h.thTID = t.TID"));
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.value(0, 0).toDouble(), 39.51);
    QCOMPARE(stored.text(0, 1), QStringLiteral("现金"));
    QCOMPARE(stored.value(0, 3).toLongLong(), lines[0].salesRow);
    QCOMPARE(stored.value(0, 4).toDouble(), 2.0);
    QCOMPARE(stored.value(0, 6).toInt(), 0);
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
        QVERIFY2(o.isBooked(), qPrintable(o.refusal));
        back += o.booked.refund;
    }
    QCOMPARE(back, Fen(5926));
    QVERIFY(s.giveBack({{shirts, 0.5}}).refusal.startsWith(QStringLiteral("退货数量超过可退数量!")));
    QCOMPARE(s.stock("NZ001"), 10.0);
    QCOMPARE(s.count("tuihuo"), 3);
}

void tst_returnbooking::returnRefusals_data()
{
    QTest::addColumn<std::vector<double>>("quantities"); // of the shirts' line, in one return
    QTest::addColumn<QString>("refusal");
    QTest::newRow("more than sold") << std::vector<double>{3.5} << "退货数量超过可退数量!";
    QTest::newRow("twice, more than sold together") << std::vector<double>{2, 2} << "退货数量超过可退数量!";
    QTest::newRow("nothing") << std::vector<double>{0} << "退货数量必须大于 0!";
    QTest::newRow("negative") << std::vector<double>{-1} << "退货数量必须大于 0!";
    QTest::newRow("not a number") << std::vector<double>{qQNaN()} << "退货数量必须大于 0!";
    QTest::newRow("a fraction") << std::vector<double>{0.5} << "";
    QTest::newRow("twice, within what was sold") << std::vector<double>{1, 1.5} << "";
}

void tst_returnbooking::returnRefusals()
{
    QFETCH(std::vector<double>, quantities);
    QFETCH(QString, refusal);
    ReturnShop s;
    std::vector<ReturnEntry> entries;
    double total = 0;
    for (double q : quantities) {
        entries.push_back({s.lines()[0].salesRow, q});
        total += q;
    }
    const ReturnOutcome o = s.giveBack(entries);
    QCOMPARE(o.isBooked(), refusal.isEmpty());
    QVERIFY2(refusal.isEmpty() || o.refusal.startsWith(refusal), qPrintable(o.refusal));
    QCOMPARE(s.count("tuihuo"), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(s.count("tuihuohang"), refusal.isEmpty() ? 1 : 0);
    QCOMPARE(s.count("xiaoshoujilu"), refusal.isEmpty() ? 3 : 2);
    QCOMPARE(s.stock("NZ001"), 7 + (refusal.isEmpty() ? total : 0));
}

// A sales row deleted in the sales records since the lines were found, an unknown ticket, a
// ticket whose sales rows are all deleted, a return's own negative row: nothing to give back.
void tst_returnbooking::refusedWhenNothingIsLeftToFind()
{
    ReturnShop s;
    const std::vector<SoldLine> lines = s.lines();
    QVERIFY(!SoldLinesOfTicket(s.shop.db(), QStringLiteral("20260105-0099")));
    const ReturnOutcome first = s.giveBack({{lines[0].salesRow, 1}});
    QVERIFY(s.giveBack({{first.booked.lines.at(0).salesRow, 1}}).refusal.contains(QStringLiteral("不能再退")));
    QCOMPARE(DeleteSale(s.shop.db(), lines[1].salesRow), 1);
    const ReturnOutcome o = s.giveBack({{lines[0].salesRow, 1}, {lines[1].salesRow, 1}});
    QVERIFY2(o.refusal.contains(QStringLiteral("已在销售记录中删除")), qPrintable(o.refusal));
    QCOMPARE(s.stock("NZ001"), 8.0);
    int deleted = 0;
    QCOMPARE(SoldLinesOfTicket(s.shop.db(), s.ticket, &deleted)->size(), size_t(1));
    QCOMPARE(deleted, 1);
    QCOMPARE(DeleteSale(s.shop.db(), lines[0].salesRow), 1);
    QVERIFY(SoldLinesOfTicket(s.shop.db(), s.ticket, &deleted)->empty());
    QCOMPARE(deleted, 2);
    QCOMPARE(s.count("tuihuohang"), 1); // the first return's line stays, unlinked from the deleted sale
    QVERIFY(s.shop.scalar(QStringLiteral("select thYuanXID from tuihuohang")).isNull());
}

// The trousers deleted from the catalogue since: refused, naming them; an administrator may
// give the money back alone, the sales row still negative, no stock anywhere.
void tst_returnbooking::goodsGoneRefusedOrMoneyOnly()
{
    ReturnShop s;
    const qint64 trousers = s.lines()[1].salesRow;
    s.shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'NZ002'"));
    ReturnOutcome o = s.giveBack({{trousers, 1}});
    QVERIFY(!o.isBooked());
    QVERIFY2(o.refusal.contains(QStringLiteral("NZ002")), qPrintable(o.refusal));
    QCOMPARE(s.count("xiaoshoujilu"), 2);
    o = s.giveBack({{trousers, 1}}, {}, true);
    QVERIFY2(o.isBooked(), qPrintable(o.refusal));
    QCOMPARE(o.booked.refund, Fen(3474));
    QVERIFY(o.booked.lines.at(0).moneyOnly);
    QCOMPARE(s.shop.scalar(QStringLiteral("select xLirun from xiaoshoujilu where xNum < 0")).toDouble(), -(34.74 - 20));
    QCOMPARE(s.shop.scalar(QStringLiteral("select thJinqian from tuihuohang")).toInt(), 1);
    QCOMPARE(s.count("Huopin"), 2);
}

// Two shirts back, socks taken instead: one transaction, the new goods a ticket of their own.
void tst_returnbooking::exchangeIsReturnAndSaleTogether()
{
    ReturnShop s;
    const ReturnOutcome o = s.giveBack({{s.lines()[0].salesRow, 2}}, ticketOf(s.shop.db(), QStringLiteral("NZ003"), "2"));
    QVERIFY2(o.isBooked(), qPrintable(o.refusal));
    QCOMPARE(o.booked.refund, Fen(3951));
    QCOMPARE(o.booked.newDue(), Fen(1900));
    QCOMPARE(o.booked.difference(), Fen(-2051)); // 20.51 back to the customer
    QCOMPARE(o.booked.exchange->number, QStringLiteral("20260106-0001"));
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.stock("NZ003"), 0.0);
    QCOMPARE(s.shop.scalar(QStringLiteral("select tChae from tuihuo")).toDouble(), -20.51);
    QCOMPARE(s.shop.scalar(QStringLiteral("select tHuanPID from tuihuo")).toLongLong(),
             TicketByNumber(s.shop.db(), o.booked.exchange->number)->id);
    QCOMPARE(s.count("xiaoshoujilu"), 4);
}

// Another till sold a pair of the socks between the scan and the booking: nothing of the
// exchange is stored, not even the return.
void tst_returnbooking::exchangeOverStockRefusesAll()
{
    ReturnShop s;
    const Ticket socks = ticketOf(s.shop.db(), QStringLiteral("NZ003"), "2");
    s.shop.db().exec(QStringLiteral("update Huopin set hNum = 1 where hNo = 'NZ003'"));
    const ReturnOutcome o = s.giveBack({{s.lines()[0].salesRow, 2}}, socks);
    QVERIFY(!o.isBooked());
    QCOMPARE(o.refusal, OverStockText(QStringLiteral("NZ003")));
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
    QCOMPARE(found[0].ticketLine, qint64(0));
    QCOMPARE(found[0].paid, Fen(1900));
    const ReturnOutcome o = s.giveBack({{found[0].salesRow, 1}});
    QVERIFY2(o.isBooked(), qPrintable(o.refusal));
    QCOMPARE(o.booked.refund, Fen(950));
    QVERIFY(o.booked.originalTicket.isEmpty());
    QCOMPARE(s.stock("NZ003"), 1.0);
    QVERIFY(SoldLinesOfDay(s.shop.db(), Day.addDays(1), QStringLiteral("NZ003")).empty()); // a return is no sale
    QVERIFY(s.shop.scalar(QStringLiteral("select thPHID from tuihuohang")).isNull());
}

// One day by hand, all of it on the 5th: the ticket (shirts 3 × 19.7533333333333 at cost
// 12.5, trousers 1 × 34.74 at cost 20); the sales window's socks 2 × 9.50 at cost 5; one
// shirt back; the trousers exchanged for a pair of socks (9.50); the sales window's socks
// then deleted in the sales records. Left: five rows,
//   shirts    +3  profit  3 × 7.2533333333333 = 21.76
//   trousers  +1  profit 14.74
//   shirts    −1  profit −7.2533333333333
//   trousers  −1  profit −14.74
//   socks     +1  profit  4.50
// pieces 3, revenue 2 × 19.7533333333333 + 9.50 = 49.0066666666667, profit 19.0066666666667.
void tst_returnbooking::dayOfReturnsAndExchange_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<qint64>("records");
    QTest::addColumn<double>("pieces");
    QTest::addColumn<double>("revenue");
    QTest::addColumn<double>("profit");
    const double pieces = 3, revenue = 49.0066666666667, profit = 19.0066666666667;
    for (const char* view : {"销售记录", "导出数据", "营业统计", "今日小结"})
        QTest::newRow(view) << QString::fromUtf8(view) << qint64(5) << pieces << revenue << profit;
}

void tst_returnbooking::dayOfReturnsAndExchange()
{
    QFETCH(QString, view);
    QFETCH(qint64, records);
    QFETCH(double, pieces);
    QFETCH(double, revenue);
    QFETCH(double, profit);
    ReturnShop s;
    const QDateTime evening(Day, QTime(18, 0));
    const std::vector<SoldLine> lines = s.lines();
    const SaleEntry socksSale{Day, QStringLiteral("NZ003"), QStringLiteral("袜子"), {}, {}, QStringLiteral("5"),
                              QStringLiteral("9.5"), QStringLiteral("2")};
    QCOMPARE(BookSale(s.shop.db(), socksSale), BookingOutcome::Booked);
    QVERIFY(s.giveBack({{lines[0].salesRow, 1}}, {}, false, evening).isBooked());
    s.shop.db().exec(QStringLiteral("update Huopin set hNum = 1 where hNo = 'NZ003'")); // one pair found in the back
    QVERIFY(s.giveBack({{lines[1].salesRow, 1}}, ticketOf(s.shop.db(), QStringLiteral("NZ003"), "1"), false, evening).isBooked());
    QCOMPARE(DeleteSale(s.shop.db(),
                        s.shop.scalar(QStringLiteral("select XID from xiaoshoujilu where xNo = 'NZ003' and xNum = 2")).toLongLong()),
             1);
    QCOMPARE(s.stock("NZ001"), 8.0);
    QCOMPARE(s.stock("NZ002"), 5.0);
    QCOMPARE(s.stock("NZ003"), 0.0);

    DayFigures f;
    const SalesStatistics st = GatherStatistics(s.shop.db(), {Day, Day}, Grouping::Day, Day);
    if (view == u"销售记录" || view == u"导出数据") {
        const SalesQuery query = SalesQuery::day(Day);
        const ResultSet rows = RunSalesQuery(s.shop.db(), query);
        const SalesTotals totals = TotalsOf(rows);
        f.records = totals.records;
        f.profit = totals.profit;
        for (int r = 0; r < rows.recordCount(); ++r) {
            const double quantity = rows.value(r, QStringLiteral("销售数量")).toDouble();
            f.pieces += quantity;
            f.revenue += rows.value(r, QStringLiteral("实际销价")).toDouble() * quantity;
        }
        if (view == u"导出数据") {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("day.html"));
            QCOMPARE(WriteHtmlFile(file, QueryRows(s.shop.db(), query.sql(), query.params())), HtmlOutcome::Written);
            QFile html(file);
            QVERIFY(html.open(QIODevice::ReadOnly));
            f.records = html.readAll().count("<TR>") - 2; // the title and the header
        }
    } else {
        const SalesFigures& day = view == u"营业统计" ? st.total : st.todaySales;
        f = {day.sales, day.pieces, day.revenue, day.profit};
    }
    QCOMPARE(f.records, records);
    QCOMPARE(f.pieces, pieces);
    QCOMPARE(f.revenue, revenue);
    QCOMPARE(f.profit, profit);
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
    QCOMPARE(int(outcomes[0].isBooked()) + int(outcomes[1].isBooked()), 1);
    const QString refusal = outcomes[0].isBooked() ? outcomes[1].refusal : outcomes[0].refusal;
    QVERIFY2(refusal.startsWith(QStringLiteral("退货数量超过可退数量!")), qPrintable(refusal));
    QCOMPARE(s.stock("NZ001"), 9.0);
    QCOMPARE(s.lines()[0].returned, 2.0);
}

QTEST_MAIN(tst_returnbooking)
#include "tst_returnbooking.moc"
