/*
 * Tests the stock count functions and the minimum stocks directly on the database, without
 * windows. A count copies the goods in its scope into lines, entries fill in the counted quantity,
 * and booking turns the lines into new stock and adjustment records, keeping what was sold or
 * bought since the start. The later tests put that under strain with several connections at once,
 * a refused write and a second process killed while booking. For that last one the program has two
 * roles: main() runs either the tests or, when told so by environment variables, a single booking.
 */
#include "DbError.h"
#include "GoodsQueries.h"
#include "MinimumStock.h"
#include "OlderSchema.h"
#include "PurchaseBooking.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "StockCount.h"
#include "TestShop.h"

#include <QDir>
#include <QProcess>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <QTest>
#include <thread>

namespace {

// A fixed start, so that captions and records can be compared word for word. Bookings made through
// CountShop::book() come 600 seconds later, at 14:15:00.
const QDateTime Start(QDate(2026, 12, 26), QTime(14, 5, 0));

// A few goods with hand-worked figures: stock and cost price.
struct CountShop {
    CountShop()
    {
        // Name and category are left to addGoods. The tests rely on what it fills in: the name T恤
        // and the category 男装, which NZ003 then loses to 童装.
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5);
        shop.addGoods(QStringLiteral("NZ002"), 5, 20);
        shop.addGoods(QStringLiteral("NZ003"), 4, 3);
        shop.db().exec(QStringLiteral("update Huopin set hLeibie = '童装', hPinpai = '小熊' where hNo = 'NZ003'"));
    }
    Database& db() { return shop.db(); }
    qint64 start(CountScope scope = CountScope::All, const QString& value = {})
    {
        const std::optional<qint64> count = StartCount(db(), scope, value, QStringLiteral("admin"), Start);
        // The helper returns a value, so the QtTest checks, which leave a function with a plain
        // return, cannot be used here. qFatal stops the whole program instead.
        if (!count)
            qFatal("no count started");
        return *count;
    }
    CountBooking book(qint64 count, bool uncountedAsZero = false)
    {
        return BookCount(db(), count, {QStringLiteral("admin"), QStringLiteral("月末盘点"), uncountedAsZero, Start.addSecs(600)});
    }
    double stock(const QString& no) { return GoodsByNumber(db(), no).value(0, QStringLiteral("hNum")).toDouble(); }
    // The stored stock value, which after a booking should be stock times cost price, as 8 × 12.5
    // = 100.
    double value(const QString& no) { return GoodsByNumber(db(), no).value(0, QStringLiteral("jiecun")).toDouble(); }
    qint64 records() { return shop.scalar(QStringLiteral("select count(*) from kucuntiaozheng")).toLongLong(); }
    // A sale that is not booked ends the program, since the figures worked out in the tests would
    // no longer hold.
    void sell(const QString& no, const QString& quantity)
    {
        const SaleEntry sale{QDate(2026, 12, 26), no, {}, {}, {}, QStringLiteral("12.5"), QStringLiteral("20"), quantity};
        if (BookSale(db(), sale) != BookingOutcome::Booked)
            qFatal("sale not booked");
    }

    TestShop shop;
};

// A shop of many goods for the booking a killed program leaves: every goods 10 in stock.
constexpr int manyGoods = 100000;

// Ends with 100000 goods beside the three of CountShop. Only the rows added here are counted in
// "have".
void fillMany(Database& db)
{
    db.exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia, jiecun) values ('G0', 10, 2, 20)"));
    // Doubling copies: a few statements for any number of goods.
    for (qint64 have = 1; have < manyGoods;) {
        // Doubles 1, 2, 4 and so on up to 65536; the last step is cut to the 34464 still wanted.
        const qint64 add = std::min<qint64>(have, manyGoods - have);
        // Adding "have" to the ID keeps the numbers apart. With IDs from 1, the step at 4 reads
        // IDs 1 to 4 and makes G5 to G8, the step at 8 makes G9 to G16. Which goods are read does
        // not matter, because only their IDs are used.
        db.exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia, jiecun) select 'G' || (ID + ?), 10, 2, 20 "
                               "from Huopin order by ID limit ?"),
                {have, add});
        have += add;
    }
}

} // namespace

class tst_stockcount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void startCopiesTheGoodsInScope_data();
    void startCopiesTheGoodsInScope();
    void entries_data();
    void entries();
    void entryOnAClosedCount();
    void bookingSetsTheCountedStock_data();
    void bookingSetsTheCountedStock();
    void salesMeanwhileAreKept_data();
    void salesMeanwhileAreKept();
    void bookedOnceOnly();
    void goodsDeletedWhileCounted();
    void twoCountsOfTheSameGoods();
    void failedBookingStoresNothing();
    void tillsSellWhileCountsAreBooked();
    void killedBookingIsAllOrNothing();
    void lowStockFollowsEveryChange();
    void lowStockListsSalesOfThirtyDays();
    void olderShopGetsTheTables();
};

void tst_stockcount::initTestCase()
{
    // The same tests run on either kind of storage; the log tells which one a result belongs to.
    qInfo("engine: %s", TestShop::onServer() ? "server" : "data file");
}

void tst_stockcount::startCopiesTheGoodsInScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("goods");
    QTest::newRow("all") << int(CountScope::All) << QString() << QStringList{"NZ001", "NZ002", "NZ003"};
    QTest::newRow("category, letter case aside") << int(CountScope::Category) << "男装" << QStringList{"NZ001", "NZ002"};
    QTest::newRow("brand") << int(CountScope::Brand) << "小熊" << QStringList{"NZ003"};
    // A scope without goods starts no count at all, so no empty one is left among the open counts.
    QTest::newRow("nothing in scope") << int(CountScope::Brand) << "无此品牌" << QStringList{};
}

void tst_stockcount::startCopiesTheGoodsInScope()
{
    QFETCH(int, scope);
    QFETCH(QString, value);
    QFETCH(QStringList, goods);
    CountShop s;
    // Called directly and not through start(), which would end the program on the row where no
    // count is expected.
    const std::optional<qint64> count = StartCount(s.db(), CountScope(scope), value, QStringLiteral("admin"), Start);
    QCOMPARE(count.has_value(), !goods.isEmpty());
    QCOMPARE(OpenCounts(s.db()).recordCount(), goods.isEmpty() ? 0 : 1);
    if (!count)
        return;
    const ResultSet lines = Query(CountLines(s.db(), *count)).read();
    QStringList listed;
    for (int r = 0; r < lines.recordCount(); ++r) {
        listed << lines.text(r, 1);
        // Fresh lines are "not counted", which is something other than counted as 0.
        QCOMPARE(lines.text(r, QStringLiteral("结果")), QStringLiteral("未盘"));
    }
    QCOMPARE(listed, goods);
    QCOMPARE(CountCaption(OpenCounts(s.db()), 0),
             QStringLiteral("盘点 %1 (2026-12-26 14:05:00, %2, admin)").arg(*count).arg(ScopeText(CountScope(scope), value)));
}

void tst_stockcount::entries_data()
{
    QTest::addColumn<QStringList>("scans");    // goods numbers scanned, in order
    // Zero is a quantity that can be typed, so only a figure below 0 can stand for "nothing
    // typed".
    QTest::addColumn<double>("typed");         // then typed for NZ001 (below 0: nothing typed)
    QTest::addColumn<QString>("counted");      // NZ001's line afterwards
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("lastOutcome");
    QTest::newRow("three scans") << QStringList{"NZ001", "nz001", "NZ001"} << -1.0 << "3" << "盘亏" << int(EntryOutcome::Entered);
    QTest::newRow("typed over scans") << QStringList{"NZ001"} << 12.5 << "12.5" << "盘盈" << int(EntryOutcome::Entered);
    QTest::newRow("typed as expected") << QStringList{} << 10.0 << "10" << "相符" << int(EntryOutcome::Entered);
    // Typing 0 makes the goods counted with all 10 missing, while a goods without an entry stays
    // 未盘.
    QTest::newRow("typed zero") << QStringList{} << 0.0 << "0" << "盘亏" << int(EntryOutcome::Entered);
    QTest::newRow("unknown goods") << QStringList{"NZ404"} << -1.0 << "" << "未盘" << int(EntryOutcome::UnknownGoods);
    // NZ003 exists in the shop but belongs to 童装, and entries() counts 男装 only.
    QTest::newRow("outside the count") << QStringList{"NZ003"} << -1.0 << "" << "未盘" << int(EntryOutcome::NotInCount);
}

// Each entry is stored at once; the totals follow the lines as the window keeps them.
void tst_stockcount::entries()
{
    QFETCH(QStringList, scans);
    QFETCH(double, typed);
    QFETCH(QString, counted);
    QFETCH(QString, outcome);
    QFETCH(int, lastOutcome);
    CountShop s;
    const qint64 count = s.start(CountScope::Category, QStringLiteral("男装"));
    CountTotals totals = TotalsOfCount(s.db(), count);
    QCOMPARE(totals.lines, 2);
    CountEntry last;
    // Keeps running totals the way a window can, without reading all lines again: the old state of
    // the line is taken out and the new one put in. A refused entry changes no line, so the totals
    // stay too.
    const auto take = [&](const CountEntry& e) {
        last = e;
        if (e.outcome == EntryOutcome::Entered)
            totals.replace(e.before, e.after);
    };
    for (const QString& no : scans)
        take(ScanGoods(s.db(), count, no));
    if (typed >= 0)
        take(SetCounted(s.db(), count, QStringLiteral("NZ001"), typed));
    QCOMPARE(int(last.outcome), lastOutcome);
    const ResultSet line = CountLine(s.db(), count, QStringLiteral("NZ001"));
    QCOMPARE(line.text(0, QStringLiteral("实盘数量")), counted);
    QCOMPARE(line.text(0, QStringLiteral("结果")), outcome);
    // The totals added up along the way must equal those read afresh from the stored lines, also
    // after a goods is entered several times.
    const CountTotals stored = TotalsOfCount(s.db(), count);
    QCOMPARE(totals.counted, stored.counted);
    QCOMPARE(totals.gained, stored.gained);
    QCOMPARE(totals.lost, stored.lost);
    // NZ001 at 12.5 a piece against 10 expected.
    const double difference = counted.isEmpty() ? 0 : (counted.toDouble() - 10) * 12.5;
    QCOMPARE(stored.gained - stored.lost, difference);
}

void tst_stockcount::entryOnAClosedCount()
{
    CountShop s;
    const qint64 count = s.start();
    QVERIFY(AbandonCount(s.db(), count));
    // The second attempt finds nothing open to abandon and returns false.
    QVERIFY(!AbandonCount(s.db(), count));
    QCOMPARE(ScanGoods(s.db(), count, QStringLiteral("NZ001")).outcome, EntryOutcome::CountClosed);
    QCOMPARE(OpenCounts(s.db()).recordCount(), 0);
    // Abandoning deletes the lines but keeps the count itself, which is why booking it answers
    // Abandoned, while a number that was never given out answers Gone.
    QCOMPARE(s.shop.scalar(QStringLiteral("select count(*) from pandianhang")).toInt(), 0);
    QCOMPARE(s.book(count).outcome, CountBooking::Outcome::Abandoned);
    QCOMPARE(s.book(count + 1).outcome, CountBooking::Outcome::Gone);
}

void tst_stockcount::bookingSetsTheCountedStock_data()
{
    QTest::addColumn<bool>("uncountedAsZero");
    QTest::addColumn<double>("nz003");
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("lost");
    QTest::newRow("uncounted left as they are") << false << 4.0 << 2 << 25.0;
    // NZ003 booked as 0 loses 4 × 3 = 12 on top of the 25 of NZ001, and gets the third record.
    QTest::newRow("uncounted as 0") << true << 0.0 << 3 << 37.0;
}

// NZ001 10 → 8 at 12.5 (lost 25), NZ002 5 → 6 at 20 (gained 20), NZ003 4 at 3 not counted.
void tst_stockcount::bookingSetsTheCountedStock()
{
    QFETCH(bool, uncountedAsZero);
    QFETCH(double, nz003);
    QFETCH(int, records);
    QFETCH(double, lost);
    CountShop s;
    // Booking has to work the value out anew as 6 × 20 = 120. Adding the gain of 20 to the stale
    // figure would give 21.
    s.db().exec(QStringLiteral("update Huopin set jiecun = 1 where hNo = 'NZ002'")); // stale, as the editor leaves it
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), 8);
    // Six scans and one typed quantity of 6 must come to the same, so NZ002 is counted the other
    // way than NZ001.
    for (int i = 0; i < 6; ++i)
        ScanGoods(s.db(), count, QStringLiteral("NZ002"));
    const CountBooking b = s.book(count, uncountedAsZero);
    QCOMPARE(b.outcome, CountBooking::Outcome::Booked);
    QCOMPARE(b.adjusted, records);
    QCOMPARE(b.gained, 20.0);
    QCOMPARE(b.lost, lost);
    QCOMPARE(b.moved, 0);
    QCOMPARE(s.stock("NZ001"), 8.0);
    QCOMPARE(s.value("NZ001"), 100.0);
    QCOMPARE(s.stock("NZ002"), 6.0);
    QCOMPARE(s.value("NZ002"), 120.0);
    QCOMPARE(s.stock("NZ003"), nz003);
    QCOMPARE(s.value("NZ003"), nz003 * 3);
    // The record keeps expected and counted quantity (10 and 8) apart from the stock before and
    // after booking. The pairs are equal here because nothing was sold meanwhile;
    // twoCountsOfTheSameGoods() has them differ.
    const ResultSet r = s.db().query(QStringLiteral("select tPID, tRiqi, tShijian, tName, tYingyou, tShipan, tQian, tHou, "
                                                    "tChayi, tRukujia, tCaozuoyuan, tYuanyin from kucuntiaozheng "
                                                    "where tNo = 'NZ001'"));
    QCOMPARE(r.recordCount(), 1);
    QCOMPARE(r.value(0, 0).toLongLong(), count);
    QCOMPARE(r.value(0, 1).toDate(), QDate(2026, 12, 26));
    QCOMPARE(r.text(0, 2), QStringLiteral("14:15:00"));
    QCOMPARE(r.text(0, 3), QStringLiteral("T恤"));
    QCOMPARE(r.value(0, 4).toDouble(), 10.0);
    QCOMPARE(r.value(0, 5).toDouble(), 8.0);
    QCOMPARE(r.value(0, 6).toDouble(), 10.0);
    QCOMPARE(r.value(0, 7).toDouble(), 8.0);
    QCOMPARE(r.value(0, 8).toDouble(), -2.0);
    QCOMPARE(r.value(0, 9).toDouble(), 12.5);
    QCOMPARE(r.text(0, 10), QStringLiteral("admin"));
    QCOMPARE(r.text(0, 11), QStringLiteral("月末盘点"));
    QCOMPARE(OpenCounts(s.db()).recordCount(), 0);
}

void tst_stockcount::salesMeanwhileAreKept_data()
{
    QTest::addColumn<QString>("sold");
    QTest::addColumn<double>("bought");
    QTest::addColumn<double>("counted");
    QTest::addColumn<double>("after");
    QTest::newRow("sold 3") << "3" << 0.0 << 8.0 << 5.0;
    // 8 counted, less 3 sold, plus 4 bought makes 9.
    QTest::newRow("sold 3, bought 4") << "3" << 4.0 << 8.0 << 9.0;
    // 2 counted less 9 sold would be -7; the stock stops at 0.
    QTest::newRow("more sold than counted: 0") << "9" << 0.0 << 2.0 << 0.0;
    // 10 counted less 2 sold is 8, just what the sale has left, so there is nothing to adjust.
    QTest::newRow("moved but as counted") << "2" << 0.0 << 10.0 << 8.0;
}

// What was sold and bought after the count started is kept: the stock becomes the counted
// quantity plus those movements, and the goods is named as moved.
void tst_stockcount::salesMeanwhileAreKept()
{
    QFETCH(QString, sold);
    QFETCH(double, bought);
    QFETCH(double, counted);
    QFETCH(double, after);
    CountShop s;
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), counted);
    // Counted exactly as expected and not sold, so NZ002 must be neither adjusted nor named as
    // moved.
    SetCounted(s.db(), count, QStringLiteral("NZ002"), 5);
    s.sell(QStringLiteral("NZ001"), sold);
    // Bought at the same 12.5 as the cost price, so the value check below can go on using that
    // figure.
    if (bought > 0)
        BookPurchase(s.db(), {QDate(2026, 12, 26), QStringLiteral("NZ001"), QStringLiteral("老王"), QStringLiteral("12.5"),
                              QString::number(bought), {}});
    QCOMPARE(MovedGoods(s.db(), count, false, 20), QStringList{"NZ001"});
    // Taken after the sale and purchase but before booking, because a record is written only where
    // booking changes this stock.
    const double before = s.stock("NZ001");
    const CountBooking b = s.book(count);
    QCOMPARE(s.stock("NZ001"), after);
    QCOMPARE(s.value("NZ001"), after * 12.5);
    QCOMPARE(b.adjusted, after == before ? 0 : 1);
    // The booking names moved goods only among those it adjusted. In the last row MovedGoods() has
    // named NZ001 beforehand, yet the booking names none.
    QCOMPARE(b.movedGoods, after == before ? QStringList() : QStringList{"NZ001"});
    QCOMPARE(s.stock("NZ002"), 5.0);
}

void tst_stockcount::bookedOnceOnly()
{
    CountShop s;
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), 8);
    QCOMPARE(s.book(count).outcome, CountBooking::Outcome::Booked);
    // The state of the count is what prevents a second booking; the stock and the single record
    // below show that nothing was taken off twice.
    QCOMPARE(s.book(count).outcome, CountBooking::Outcome::AlreadyBooked);
    QCOMPARE(s.stock("NZ001"), 8.0);
    QCOMPARE(s.records(), 1);
    QCOMPARE(SetCounted(s.db(), count, QStringLiteral("NZ001"), 1).outcome, EntryOutcome::CountClosed);
}

void tst_stockcount::goodsDeletedWhileCounted()
{
    CountShop s;
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), 8);
    SetCounted(s.db(), count, QStringLiteral("NZ002"), 1);
    // Column 0 is the ID, by which DeleteGoods finds its goods.
    DeleteGoods(s.db(), GoodsByNumber(s.db(), QStringLiteral("NZ002")).value(0, 0).toLongLong());
    QCOMPARE(CountLine(s.db(), count, QStringLiteral("NZ002")).text(0, QStringLiteral("结果")), QStringLiteral("已删除"));
    const CountBooking b = s.book(count);
    QCOMPARE(b.outcome, CountBooking::Outcome::Booked);
    // The line of a deleted goods does not stop the booking: it is reported by number, gets no
    // adjustment and does not bring the goods back.
    QCOMPARE(b.goneGoods, QStringList{"NZ002"});
    QCOMPARE(b.adjusted, 1);
    QCOMPARE(s.stock("NZ001"), 8.0);
    QVERIFY(GoodsByNumber(s.db(), QStringLiteral("NZ002")).isEmpty());
}

// Two counts open over the same goods: each books against what the other left, so the
// later one's count stands and nothing is counted twice.
void tst_stockcount::twoCountsOfTheSameGoods()
{
    CountShop s;
    const qint64 first = s.start();
    // Both start with NZ001 expected at 10, before the sale and before either is booked.
    const qint64 second = s.start();
    SetCounted(s.db(), first, QStringLiteral("NZ001"), 8);
    SetCounted(s.db(), second, QStringLiteral("NZ001"), 7);
    SetCounted(s.db(), second, QStringLiteral("NZ002"), 5);
    s.sell(QStringLiteral("NZ001"), QStringLiteral("1"));
    s.book(first);
    QCOMPARE(s.stock("NZ001"), 7.0); // 8 counted, 1 sold since
    QCOMPARE(MovedGoods(s.db(), second, false, 20), QStringList{"NZ001"}); // the sale, not the other count
    // Stock is now 7. The second count takes its own 7 less the one sold and sets 6; the change
    // from the first booking does not count as a movement.
    s.book(second);
    QCOMPARE(s.stock("NZ001"), 6.0); // 7 counted, the same sale
    const ResultSet r = s.db().query(QStringLiteral("select tQian, tHou, tBiandong from kucuntiaozheng where tPID = ?"), {second});
    // NZ002 was counted as 5 with 5 in stock, so it leaves no record.
    QCOMPARE(r.recordCount(), 1);
    QCOMPARE(r.value(0, 0).toDouble(), 7.0);
    QCOMPARE(r.value(0, 1).toDouble(), 6.0);
    // tBiandong holds the movement since the start, the one piece sold: 7 counted - 1 = 6
    // afterwards.
    QCOMPARE(r.value(0, 2).toDouble(), -1.0);
}

void tst_stockcount::failedBookingStoresNothing()
{
    CountShop s;
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), 8);
    // Lets the booking fail at its update of the goods, so that anything it wrote besides must be
    // undone as well.
    s.shop.refuseWrites(QStringLiteral("Huopin"), QStringLiteral("UPDATE"));
    QVERIFY_THROWS_EXCEPTION(DbError, s.book(count));
    s.shop.allowWrites(QStringLiteral("Huopin"));
    QCOMPARE(s.records(), 0);
    QCOMPARE(s.stock("NZ001"), 10.0);
    // The failed count is still open and can be booked once the table takes writes again.
    QCOMPARE(OpenCounts(s.db()).recordCount(), 1);
    QCOMPARE(s.book(count).outcome, CountBooking::Outcome::Booked);
}

// One program sells the goods one at a time while two others each book a count of them (all
// counted at 50): whatever the order, every goods ends at 50 less everything sold, and a
// count booked from two programs at once is booked once.
void tst_stockcount::tillsSellWhileCountsAreBooked()
{
    CountShop s;
    const QStringList goods = {"NZ001", "NZ002"};
    s.db().exec(QStringLiteral("update Huopin set hNum = 100, jiecun = 100 * hRukujia"));
    // Both counts start before the first sale, so the 40 sales are movements for each of them,
    // whether a sale comes before or after a booking.
    const qint64 first = s.start(), second = s.start();
    for (const qint64 count : {first, second})
        for (const QString& no : goods)
            SetCounted(s.db(), count, no, 50);
    std::vector<Database> tills;
    // One connection for each thread: the first sells, the other three book.
    for (int i = 0; i < 4; ++i)
        tills.push_back(OpenShop(s.shop.ctx.settings, s.shop.folder()));
    QStringList faults;
    std::mutex guard;
    // An exception that left a thread would end the whole program. The threads hand their text
    // over here instead, under the lock because they share the list.
    const auto fault = [&](const QString& text) {
        std::lock_guard lock(guard);
        faults << text;
    };
    // Changed by the seller thread alone and read only after its join, so it needs no lock.
    int sold = 0;
    std::thread seller([&] {
        try {
            for (int i = 0; i < 40; ++i) {
                // Even rounds sell NZ001 and odd ones NZ002, 20 pieces of each in all.
                const SaleEntry sale{QDate(2026, 12, 26), goods[i % 2], {}, {}, {}, i % 2 ? "20" : "12.5", "30", "1"};
                if (BookSale(tills[0], sale) == BookingOutcome::Booked)
                    ++sold;
            }
        } catch (const DbError& e) {
            fault(e.text());
        }
    });
    // Each booker writes only its own element and the size does not change, so these need no lock
    // either.
    std::vector<CountBooking::Outcome> outcomes(3);
    std::vector<std::thread> bookers;
    // The second count is given to two threads. Either may win, so further down one Booked and one
    // AlreadyBooked are asked for, in no set order.
    const qint64 counts[] = {first, second, second};
    for (int b = 0; b < 3; ++b)
        bookers.emplace_back([&, b] {
            try {
                // Starts the bookings 0, 5 and 10 ms apart, to have them fall in among the sales.
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * b));
                outcomes[size_t(b)] = BookCount(tills[size_t(b + 1)], counts[b], {"admin", "盘点", false, Start}).outcome;
            } catch (const DbError& e) {
                fault(e.text());
            }
        });
    // Joined before the first check: a failing check returns at once, and destroying a thread
    // still joinable would end the program.
    seller.join();
    for (std::thread& t : bookers)
        t.join();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QCOMPARE(sold, 40);
    QCOMPARE(outcomes[0], CountBooking::Outcome::Booked);
    QCOMPARE(std::count(outcomes.begin() + 1, outcomes.end(), CountBooking::Outcome::Booked), 1);
    QCOMPARE(std::count(outcomes.begin() + 1, outcomes.end(), CountBooking::Outcome::AlreadyBooked), 1);
    for (const QString& no : goods) {
        // 50 counted less the 20 sold, also for pieces sold after a booking.
        QCOMPARE(s.stock(no), 50.0 - 20);
        QCOMPARE(s.value(no), s.stock(no) * GoodsByNumber(s.db(), no).value(0, QStringLiteral("hRukujia")).toDouble());
    }
}

// A program killed while it books a count of many goods leaves the count booked in full or
// not at all.
void tst_stockcount::killedBookingIsAllOrNothing()
{
    // Short waits aim to stop the booking under way, the long one gives it time to finish. How far
    // it gets depends on the machine, so either end is accepted, but nothing in between.
    for (const int delayMs : {50, 400, 20000}) {
        CountShop s;
        fillMany(s.db());
        const qint64 count = s.start();
        const int goods = int(TotalsOfCount(s.db(), count).lines);
        // Counts every line as 7 in one statement. No goods has 7 in stock before, so a stock of 7
        // marks a goods the booking has reached, and each line needs an adjustment.
        s.db().exec(QStringLiteral("update pandianhang set phShipan = 7 where PID = ?"), {count});
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These variables make the child, which is this same program, book one count instead of
        // running the tests.
        env.insert(QStringLiteral("KESTROVA_BOOK_COUNT"), QString::number(count));
        env.insert(QStringLiteral("KESTROVA_BOOK_FOLDER"), s.shop.folder());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waiting for the word means the shop is already open in the child, so the time below runs
        // from the booking and not from the program's start.
        QVERIFY(child.waitForReadyRead(30000)); // "booking" as it begins
        QElapsedTimer booking;
        booking.start();
        // False after the time is up: the child is still at work and is killed. The second wait
        // makes sure it has ended before the database is read.
        if (!child.waitForFinished(delayMs)) {
            child.kill();
            child.waitForFinished();
        }
        const double seven = s.shop.scalar(QStringLiteral("select count(*) from Huopin where hNum = 7")).toDouble();
        const bool booked = OpenCounts(s.db()).isEmpty();
        qInfo("stopped after %lld ms (at most %d): %s", qint64(booking.elapsed()), delayMs, booked ? "booked" : "not booked");
        // The stock, the records and the state of the count must agree: all of the goods or none.
        QCOMPARE(seven, booked ? double(goods) : 0.0);
        QCOMPARE(s.records(), booked ? qint64(goods) : 0);
        // A killed booking must leave nothing behind that keeps the count from being booked later.
        if (!booked)
            QCOMPARE(s.book(count).adjusted, goods); // and it can be booked now
    }
}

// zDi, which the low-stock count reads, follows every change of a goods' stock or number.
void tst_stockcount::lowStockFollowsEveryChange()
{
    CountShop s;
    Database& db = s.db();
    QCOMPARE(LowStockCount(db), 0);
    SetMinimumStock(db, QStringLiteral("nz001"), 8); // stock 10
    SetMinimumStock(db, QStringLiteral("NZ002"), 5); // stock 5: at its minimum
    // A minimum may be set before its goods exists; it counts for nothing until a goods bears that
    // number.
    SetMinimumStock(db, QStringLiteral("NZ009"), 1); // no such goods yet
    QCOMPARE(MinimumStockOf(db, QStringLiteral("NZ001")), std::optional<double>(8));
    // Compares the quick count with one made directly from stock and minimum, so both must give
    // the expected number. The check returns from the lambda only, so later steps still run after
    // a failure; the text names the step.
    const auto expect = [&](int low, const char* step) {
        const qint64 direct = s.shop.scalar(QStringLiteral("select count(*) from zuidikucun z join Huopin h on h.hNo = z.zNo "
                                                           "where h.hNum <= z.zZuidi")).toLongLong();
        QVERIFY2(LowStockCount(db) == low && direct == low, step);
    };
    expect(1, "set");
    // 10 less 2 is 8, exactly the minimum of NZ001.
    s.sell(QStringLiteral("NZ001"), QStringLiteral("2"));
    expect(2, "a sale down to the minimum");
    // 5 and 3 bought make 8, above the minimum of 5. Raising that minimum to 8 makes the goods low
    // again.
    BookPurchase(db, {QDate(2026, 12, 26), QStringLiteral("NZ002"), QStringLiteral("老王"), "20", "3", {}});
    expect(1, "a purchase above it");
    SetMinimumStock(db, QStringLiteral("NZ002"), 8);
    expect(2, "the minimum raised");
    // The goods leaves the minimum of 8 and comes under the waiting one of 1, so its stock of 8 is
    // no longer low.
    db.exec(QStringLiteral("update Huopin set hNo = 'NZ009' where hNo = 'NZ002'"));
    expect(1, "renamed onto a lower minimum");
    db.exec(QStringLiteral("update Huopin set hNum = 0 where hNo = 'NZ009'"));
    expect(2, "the editor's stock");
    DeleteGoods(db, GoodsByNumber(db, QStringLiteral("NZ009")).value(0, 0).toLongLong());
    expect(1, "deleted");
    // Deleting the goods has left the minimum of 1 in place, and it takes hold again as soon as
    // the number is back.
    s.shop.addGoods(QStringLiteral("NZ009"), 0, 1);
    expect(2, "added again at 0");
    const qint64 count = s.start();
    // 20 is well above the minimum of 8, so only NZ009 stays low after the booking.
    SetCounted(db, count, QStringLiteral("NZ001"), 20);
    s.book(count);
    expect(1, "a count booked");
    QVERIFY(ClearMinimumStock(db, QStringLiteral("NZ009")));
    QVERIFY(!ClearMinimumStock(db, QStringLiteral("NZ009")));
    expect(0, "cleared");
    // Calling the function directly goes past the window's own check, so the refusal has to come
    // as an exception from below.
    QVERIFY_THROWS_EXCEPTION(DbError, SetMinimumStock(db, QStringLiteral("NZ001"), -1));
}

void tst_stockcount::lowStockListsSalesOfThirtyDays()
{
    CountShop s;
    SetMinimumStock(s.db(), QStringLiteral("NZ003"), 4);
    const QDate today(2026, 12, 26);
    // Sales today and 29 days back count, 1 + 2 = 3, and the 5 of 30 days back do not: the thirty
    // days include today. The rows are inserted directly, so the stock stays at 4.
    for (const auto& [day, quantity] : {std::pair{0, "1"}, {29, "2"}, {30, "5"}})
        s.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum) values (?, 'NZ003', ?)"),
                    {today.addDays(-day), quantity});
    const ResultSet list = Query(LowStockList(s.db(), today)).read();
    QCOMPARE(list.recordCount(), 1);
    QCOMPARE(list.text(0, QStringLiteral("货品编号")), QStringLiteral("NZ003"));
    QCOMPARE(list.text(0, QStringLiteral("现有库存")), QStringLiteral("4"));
    QCOMPARE(list.text(0, QStringLiteral("最低库存")), QStringLiteral("4"));
    QCOMPARE(list.text(0, QStringLiteral("近30天销量")), QStringLiteral("3"));
}

// A shop of the version before: its first opening by this program adds the tables, and
// counts and minimums work on it.
void tst_stockcount::olderShopGetsTheTables()
{
    CountShop s;
    // Set before the tables are taken away: finding no minimum after reopening shows that they
    // were really gone and came back empty.
    SetMinimumStock(s.db(), QStringLiteral("NZ001"), 1);
    TakeBackBeforeStocktaking(s.db());
    s.shop.ctx.closeDatabase();
    // Reopening is what brings the older shop up to date, so the connection has to be closed
    // first.
    s.shop.ctx.reopenDatabase();
    // A server shop keeps its version in a table of its own, a data file in SQLite's user_version.
    const QString version = s.db().storage() == Storage::Server ? QStringLiteral("select version from kestrova_schema")
                                              : QStringLiteral("PRAGMA user_version");
    QCOMPARE(s.shop.scalar(version).toInt(), SchemaVersion);
    QCOMPARE(MinimumStockOf(s.db(), QStringLiteral("NZ001")), std::nullopt);
    // 10 in stock at a minimum of 10 is low; the count of 11 booked below lifts it over.
    SetMinimumStock(s.db(), QStringLiteral("NZ001"), 10);
    QCOMPARE(LowStockCount(s.db()), 1);
    const qint64 count = s.start();
    SetCounted(s.db(), count, QStringLiteral("NZ001"), 11);
    QCOMPARE(s.book(count).adjusted, 1);
    QCOMPARE(LowStockCount(s.db()), 0);
}

// The program killedBookingIsAllOrNothing kills: it books the count it is told, in the shop
// it is told, saying "booking" just before.
int bookForTheKill()
{
    Settings settings = Settings::loadRequiringPassword(
        QDir(qEnvironmentVariable("KESTROVA_BOOK_FOLDER")).filePath(Settings::fileName()));
    Database db = OpenShop(settings, qEnvironmentVariable("KESTROVA_BOOK_FOLDER"));
    std::fputs("booking\n", stdout);
    // Output to a pipe is held back in a buffer, so without the flush the waiting test would not
    // see the word until the child ended.
    std::fflush(stdout);
    BookCount(db, qEnvironmentVariableIntValue("KESTROVA_BOOK_COUNT"), {"admin", "盘点", false, Start});
    return 0;
}

// Written out instead of using QTEST_MAIN because the program has to choose its role first.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must come before the tests: a child that ran them would start children of its own and never
    // book the count it was given.
    if (qEnvironmentVariableIsSet("KESTROVA_BOOK_COUNT"))
        return bookForTheKill();
    tst_stockcount test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stockcount.moc"
