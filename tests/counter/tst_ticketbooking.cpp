/*
 * Checks that booking a ticket stores its sales rows, its lines, its totals and the stock change
 * together or not at all. Most tests scan goods into a Ticket, pass it to BookTicket and read the
 * tables back with SQL, against amounts worked out by hand. The last test starts this same program
 * several times as tills sharing one database; main sends such a start to tillProgram, which books
 * at random and reports its counts on standard output. The parent waits for them all before it
 * compares the stock with the records.
 */
#include "CounterQueries.h"
#include "DbError.h"
#include "GoodsQueries.h"
#include "HtmlTable.h"
#include "NumberFormat.h"
#include "PurchaseBooking.h"
#include "RetailPrice.h"
#include "ReturnBooking.h"
#include "SaleBooking.h"
#include "SalesRecords.h"
#include "SalesStatistics.h"
#include "Schema.h"
#include "TestShop.h"
#include "Today.h"
#include "TicketBooking.h"
#include "Transaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {

const QDate Day(2026, 1, 5);
const QDateTime When(Day, QTime(10, 30, 0));
// TillsShop creates its data file with this key and every till program opens the file with it, so
// both sides must use the same one.
const QString Key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");

// Goods that are not found end the program through qFatal, so callers may use the result without a
// check.
ScannedGoods scanned(const Database& db, const QString& no)
{
    const std::optional<ScannedGoods> g = ScanGoods(db, no);
    if (!g)
        qFatal("no goods %s", qPrintable(no));
    return *g;
}

// A ticket as the checkout builds it: each goods scanned, then its entries typed.
struct LineEntry {
    QString no;
    QString quantity;
    // Percent off the line, as typed; the default lets an entry be written with a number and a
    // quantity alone.
    QString discount = QStringLiteral("0");
};

// Each step answers with a refusal text, empty when it went well. scan tells through at which line
// it filled, and the quantity and discount go to that line. A refusal is a mistake in the test's
// own data, so it ends the program.
Ticket ticketOf(const Database& db, const std::vector<LineEntry>& entries)
{
    Ticket t;
    for (const LineEntry& e : entries) {
        int at = 0;
        if (!t.scan(scanned(db, e.no), &at).isEmpty() || !t.setQuantity(at, e.quantity).isEmpty()
            || !t.setDiscount(at, e.discount).isEmpty())
            qFatal("the ticket refused %s", qPrintable(e.no));
    }
    return t;
}

Payment cash(Fen received)
{
    return {QStringLiteral("现金"), received};
}

// A table name cannot be an SQL parameter, so it is put into the text; pass literals only.
qint64 count(TestShop& shop, const char* table)
{
    return shop.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
}

// The day's hand-worked ticket: 19.90 × 2, 35.00 × 1 at 10 % off, 9.99 × 3; 合计 101.27,
// 抹零 1.27, 应收 100.00 (the lines 39.30, 31.11, 29.59 after the spread).
struct HandTicket {
    explicit HandTicket(TestShop& shop)
    {
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 10, 20, QStringLiteral("裤子"));
        shop.addGoods(QStringLiteral("NZ003"), 10, 5, QStringLiteral("袜子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        SetRetailPrice(shop.db(), QStringLiteral("NZ003"), 9.99);
        // The lower-case nz002 has to find NZ002, or ticketOf ends the program. In fen the lines
        // are 3980, 3150 and 2997, together 10127.
        ticket = ticketOf(shop.db(), {{QStringLiteral("NZ001"), QStringLiteral("2")},
                                      {QStringLiteral("nz002"), QStringLiteral("1"), QStringLiteral("10")},
                                      {QStringLiteral("NZ003"), QStringLiteral("3")}});
    }
    Ticket ticket;
    // Spread over the lines, 127 fen give 3980 × 127 / 10127 = 49.91, 39.50 and 37.59. Rounded
    // down that is 125; the two fen left go to the largest remainders, the first and third lines,
    // so 50, 39 and 38 come off.
    TicketDiscount discount{TicketDiscount::Kind::Amount, 1.27};
};

// ---- Several tills: programs of their own, each booking tickets over the same goods ----

constexpr int ConcurrentGoods = 20;
// Pieces of each goods at the start; tillsNeverLoseStock reckons from it, so the insert and the
// final check must share it.
constexpr double StartStock = 150;

// Two digits with a leading zero: G00 to G19 for the 20 goods.
QString goodsNo(int i)
{
    return QStringLiteral("G%1").arg(i, 2, 10, QChar(u'0'));
}

// Half units: every sum of stock is exact in a double.
QString halves(QRandomGenerator& random, int most)
{
    // bounded(most * 2) gives 0 to 2 × most − 1, so the result runs from 0.5 to most. With most =
    // 2 it is 0.5, 1, 1.5 or 2, never zero.
    return QString::number(double(1 + random.bounded(most * 2)) / 2);
}

// Refusals that competing tills must expect are counted apart from faults; a single fault makes
// the till program fail.
struct TillCount {
    int tickets = 0, refusals = 0, purchases = 0, returns = 0, returnRefusals = 0;
    QStringList faults;
};

// One ticket of 1–8 lines, built as the checkout builds it; a line the till itself already
// knows is over the stock is left off, as the cashier would.
void sellTicket(Database& db, QRandomGenerator& random, TillCount& till)
{
    Ticket t;
    const int lines = 1 + int(random.bounded(8));
    for (int l = 0; l < lines; ++l) {
        int at = 0;
        const ScannedGoods g = scanned(db, goodsNo(int(random.bounded(ConcurrentGoods))));
        if (t.scan(g, &at).isEmpty() && !t.setQuantity(at, halves(random, 2)).isEmpty())
            t.remove(at);
    }
    // Every line may have been taken off again. Such a ticket is neither booked nor counted, so a
    // till can end with fewer tickets than it was asked for.
    if (t.isEmpty())
        return;
    // 0, 5 or 10 percent off the whole ticket.
    const TicketDiscount discount{TicketDiscount::Kind::Percent, double(random.bounded(3)) * 5};
    // The due is worked out with the very discount that is booked, so the cash received matches it
    // exactly.
    const TicketOutcome outcome
        = BookTicket(db, t, discount, cash(t.figures(discount).due), QStringLiteral("till"), QDateTime::currentDateTime());
    // Another till may have sold the stock since the scan, so OverStock is an ordinary result. No
    // till deletes goods, so any other outcome is a fault.
    if (outcome.outcome == BookingOutcome::Booked)
        ++till.tickets;
    else if (outcome.outcome == BookingOutcome::OverStock)
        ++till.refusals;
    else
        till.faults << QStringLiteral("goods %1 not found").arg(outcome.goodsNumber);
}

// A customer brings back part of a line sold earlier, by any till: often one another till
// is giving back at the same time, since the lines come from the latest tickets.
void returnSomething(Database& db, QRandomGenerator& random, TillCount& till)
{
    // Returns are sales rows with a negative quantity; xNum > 0 keeps them from being returned
    // themselves.
    const ResultSet latest = db.query(QStringLiteral("select XID from xiaoshoujilu where xNum > 0 order by XID desc limit 5"));
    if (latest.isEmpty())
        return;
    const qint64 xid = latest.value(int(random.bounded(latest.recordCount())), 0).toLongLong();
    ReturnRequest r;
    // Half a piece or a whole one. A line may have sold only half a piece, or be given back
    // already, so a refusal for quantity is expected below.
    r.lines = {{xid, double(1 + random.bounded(2)) / 2}};
    r.payment = QStringLiteral("现金");
    r.operatorName = QStringLiteral("till");
    r.when = QDateTime::currentDateTime();
    const ReturnOutcome o = BookReturn(db, r);
    if (o.isBooked())
        ++till.returns;
    else if (o.refusal.startsWith(QStringLiteral("退货数量超过可退数量!")))
        ++till.returnRefusals;
    else
        till.faults << o.refusal;
}

// The seed fixes the till's own random draws, not how its bookings interleave with those of other
// tills. A DbError ends the loop: the tickets left are not tried, and the counts so far stand
// beside the fault.
void runTill(Database& db, quint32 seed, int tickets, TillCount& till)
{
    QRandomGenerator random(seed);
    try {
        for (int i = 0; i < tickets; ++i) {
            // Before a ticket there is a return one time in four and, drawn separately, a purchase
            // one time in five, so stock moves up as well as down while others sell.
            if (random.bounded(4) == 0)
                returnSomething(db, random, till);
            if (random.bounded(5) == 0) {
                const PurchaseEntry p{Day, goodsNo(int(random.bounded(ConcurrentGoods))), QStringLiteral("老王"),
                                      QStringLiteral("10"), halves(random, 8), {}};
                if (BookPurchase(db, p) == BookingOutcome::Booked)
                    ++till.purchases;
            }
            sellTicket(db, random, till);
        }
    } catch (const DbError& e) {
        till.faults << e.text();
    }
}

// The shop the tills share: a data file, or a database on the test server.
class TillsShop {
public:
    TillsShop()
    {
        if (TestShop::onServer()) {
            // The process id keeps the database name apart from that of another run on the same
            // server.
            database_ = QStringLiteral("kt_tills_%1").arg(QCoreApplication::applicationPid());
            onPostgres(QStringLiteral("create database %1").arg(database_));
        }
        // The new database has no tables yet, so the schema must come before the first insert. The
        // till programs open it later through open().
        Database db = TestShop::onServer() ? Database::connect(TestServer(database_), TestServerPassword())
                                           : Database::create(file(), Key);
        CreateSchema(db);
        for (int i = 0; i < ConcurrentGoods; ++i) {
            // jiecun is the stock's value, pieces times cost: 150 × 10 = 1500.
            db.exec(QStringLiteral("insert into Huopin (hNo, hName, hNum, hRukujia, jiecun) values (?, '衬衫', ?, 10, ?)"),
                    {goodsNo(i), StartStock, StartStock * 10});
            // Prices climb by 1.37 from 10.00 for G00 to 36.03 for G19, so discounts leave odd fen
            // to be spread.
            SetRetailPrice(db, goodsNo(i), 10 + i * 1.37);
        }
    }
    ~TillsShop()
    {
        // Also reached when a failed check leaves the test early. The force option ends sessions
        // still connected, which would otherwise keep the server from dropping the database.
        if (!database_.isEmpty())
            onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(database_));
    }
    // A copy would drop the same database a second time.
    TillsShop(const TillsShop&) = delete;
    TillsShop& operator=(const TillsShop&) = delete;

    // What a till program is told to open.
    QStringList where() const { return database_.isEmpty() ? QStringList{file()} : QStringList{QStringLiteral("server"), database_}; }
    // Reads the list that where() builds: the word server followed by a database name, or a file
    // path alone.
    static Database open(const QStringList& where)
    {
        return where.first() == u"server" ? OpenServer(TestServer(where.at(1)), TestServerPassword())
                                          : OpenDataFile(where.first(), Key);
    }

private:
    QString file() const { return dir_.filePath(QStringLiteral("config.dll")); }
    static void onPostgres(const QString& sql)
    {
        // A database cannot be created or dropped over a connection to itself, so these statements
        // go through the postgres database.
        Database db = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
        db.exec(sql);
    }
    // Removes its folder, and the data file in it, when the shop is destroyed.
    QTemporaryDir dir_;
    QString database_;
};

// A till program: this test program started again with --till SEED TICKETS WHERE…; it
// prints what it booked on one line and any fault after it.
int tillProgram(const QStringList& args)
{
    TillCount till;
    try {
        // The arguments are the program, --till, the seed, the ticket count and, from index 4 on,
        // what where() gave.
        Database db = TillsShop::open(args.mid(4));
        runTill(db, args.at(2).toUInt(), args.at(3).toInt(), till);
    } catch (const Failure& e) {
        // runTill keeps its database errors itself; this catches a failure to open the shop, which
        // then is reported like any other fault.
        till.faults << e.text();
    }
    // The parent reads the first line by position, so the order of the five counts and their place
    // before the faults must stay as they are.
    std::printf("%d %d %d %d %d\n", till.tickets, till.refusals, till.purchases, till.returns, till.returnRefusals);
    for (const QString& f : till.faults)
        std::printf("%s\n", qPrintable(f));
    // The exit code tells the parent of faults; it shows the whole output when the code is not 0.
    return till.faults.isEmpty() ? 0 : 1;
}

} // namespace

// Each test, and each data row, builds a shop of its own, so none depends on what another booked.
class tst_ticketbooking : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", TestShop::onServer() ? "server" : "data file"); }
    void ticketBooksEveryLineAsASale();
    void ticketNumbersCountTheDay();
    void wholeTicketOrNothing_data();
    void wholeTicketOrNothing();
    void longTicketBooks();
    void ticketShowsInTheRecordsAsSales();
    void deletedSalesRowShowsOnItsTicket();
    void serverConflictRunsTheTicketAgain();
    void tillsNeverLoseStock();
};

void tst_ticketbooking::ticketBooksEveryLineAsASale()
{
    TestShop shop;
    HandTicket hand(shop);
    const TicketOutcome outcome
        = BookTicket(shop.db(), hand.ticket, hand.discount, cash(10000), QStringLiteral("admin"), When);
    QCOMPARE(outcome.outcome, BookingOutcome::Booked);
    QCOMPARE(outcome.ticket.number, QStringLiteral("20260105-0001"));
    QCOMPARE(outcome.ticket.figures.lines, (std::vector<Fen>{3930, 3111, 2959}));

    // Each line a sales row at its price after both discounts, profit and stock as a sale
    // of that price works them out.
    const ResultSet sales = shop.db().query(
        QStringLiteral("select xNo, xName, xNum, xRukujia, xXiaojia, xLirun, xshijian from xiaoshoujilu order by xNo"));
    QCOMPARE(sales.recordCount(), 3);
    // Prices per piece, after both discounts: 39.30 / 2 = 19.65, and 29.59 / 3 = 9.8633… kept
    // unrounded, so that price times quantity gives the line's amount again.
    const double prices[] = {19.65, 31.11, 29.59 / 3};
    // Profit is price less cost, times the quantity: 14.30, 11.11 and 14.59.
    const double profits[] = {(19.65 - 12.5) * 2, 31.11 - 20, (29.59 / 3 - 5) * 3};
    const double stockLeft[] = {8, 9, 7};
    const double costs[] = {12.5, 20, 5};
    for (int r = 0; r < 3; ++r) {
        QCOMPARE(sales.value(r, QStringLiteral("xXiaojia")).toDouble(), prices[r]);
        QCOMPARE(sales.text(r, QStringLiteral("xLirun")), NumberText(profits[r]));
        QCOMPARE(sales.value(r, QStringLiteral("xshijian")).toDate(), Day);
        const ResultSet goods = GoodsByNumber(shop.db(), sales.text(r, QStringLiteral("xNo")));
        QCOMPARE(goods.value(0, QStringLiteral("hNum")).toDouble(), stockLeft[r]);
        // The remaining stock keeps its value at cost: 8 × 12.5 = 100, 9 × 20 = 180, 7 × 5 = 35.
        QCOMPARE(goods.value(0, QStringLiteral("jiecun")).toDouble(), stockLeft[r] * costs[r]);
    }
    QCOMPARE(sales.text(1, QStringLiteral("xName")), QStringLiteral("裤子"));

    const std::optional<StoredTicket> t = TicketByNumber(shop.db(), outcome.ticket.number);
    QVERIFY(t);
    QCOMPARE(t->id, outcome.ticket.id);
    // The stored ticket keeps the sum before the ticket discount, the discount and the due apart:
    // 10127 − 127 = 10000 fen.
    QCOMPARE(t->total, Fen(10127));
    QCOMPARE(t->discount, Fen(127));
    QCOMPARE(t->due, Fen(10000));
    QCOMPARE(t->received, Fen(10000));
    QCOMPARE(t->change, Fen(0));
    QCOMPARE(t->time, QStringLiteral("10:30:00"));
    QCOMPARE(t->payment, QStringLiteral("现金"));
    // The lines add up to what was due, each linked to its sales row.
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from xiaopiaohang h join xiaoshoujilu x on x.XID = h.phXID "
                                        "where h.phPID = ? and x.xNo = h.phNo and x.xNum = h.phNum"),
                         {t->id})
                 .toInt(),
             3);
    // The sum of doubles is rounded to fen before it is compared, so a tiny binary remainder does
    // not count.
    QCOMPARE(ToFen(shop.scalar(QStringLiteral("select total(phJine) from xiaopiaohang where phPID = ?"), {t->id}).toDouble()),
             Fen(10000));
}

void tst_ticketbooking::ticketNumbersCountTheDay()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("A1"), 100, 10);
    SetRetailPrice(shop.db(), QStringLiteral("A1"), 15);
    const Ticket t = ticketOf(shop.db(), {{QStringLiteral("A1"), QStringLiteral("1")}});
    // Books the same one-line ticket again and again, at 15.00 paid exactly, so only the time
    // differs between the numbers.
    const auto book = [&](const QDateTime& when) {
        return BookTicket(shop.db(), t, {}, {QStringLiteral("微信"), 1500}, QStringLiteral("admin"), when).ticket.number;
    };
    QCOMPARE(book(When), QStringLiteral("20260105-0001"));
    QCOMPARE(book(When), QStringLiteral("20260105-0002"));
    QCOMPARE(book(When.addDays(1)), QStringLiteral("20260106-0001"));
    // Back on the 5th after a ticket on the 6th: the count goes on at 3, so it must belong to each
    // day and not just to the last one used.
    QCOMPARE(book(When), QStringLiteral("20260105-0003"));
}

void tst_ticketbooking::wholeTicketOrNothing_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another till did between scan and 结账
    QTest::addColumn<BookingOutcome>("outcome");
    // Two pieces are left where the third line wants three.
    QTest::newRow("sold the stock of the last line") << "sold" << BookingOutcome::OverStock;
    QTest::newRow("deleted the goods of a line") << "deleted" << BookingOutcome::UnknownGoods;
}

// A line that no longer holds refuses the whole ticket, naming its goods; nothing of the
// ticket is stored, the earlier lines' sales included.
void tst_ticketbooking::wholeTicketOrNothing()
{
    QFETCH(QString, meanwhile);
    QFETCH(BookingOutcome, outcome);
    TestShop shop;
    // The ticket is scanned before the shop is changed below, so it still carries the old stock
    // and only the booking can notice.
    HandTicket hand(shop);
    if (meanwhile == u"sold")
        shop.db().exec(QStringLiteral("update Huopin set hNum = 2 where hNo = 'NZ003'"));
    else
        shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'NZ003'"));
    const TicketOutcome result = BookTicket(shop.db(), hand.ticket, hand.discount, cash(10000), QStringLiteral("admin"), When);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.goodsNumber, QStringLiteral("NZ003"));
    for (const char* table : {"xiaoshoujilu", "xiaopiao", "xiaopiaohang"})
        QCOMPARE(count(shop, table), 0);
    // NZ001 and NZ002 have their 10 pieces each again, although their lines come before the
    // refused one.
    QCOMPARE(shop.scalar(QStringLiteral("select total(hNum) from Huopin where hNo <> 'NZ003'")).toDouble(), 20.0);
    // The refused ticket uses up no number: the counter's last value must still be empty.
    QCOMPARE(shop.scalar(QStringLiteral("select zuihou from xiaopiaohao")).toString(), QString());
}

void tst_ticketbooking::longTicketBooks()
{
    TestShop shop;
    std::vector<LineEntry> entries;
    {
        // One transaction for all 500 goods instead of one for each statement; the block ends it
        // before the ticket is built and booked.
        Transaction filling(shop.db());
        for (int i = 0; i < 500; ++i) {
            const QString no = QStringLiteral("L%1").arg(i, 3, 10, QChar(u'0'));
            shop.addGoods(no, 3, 1);
            SetRetailPrice(shop.db(), no, 2.5);
            entries.push_back({no, QStringLiteral("2")});
        }
        filling.commit();
    }
    const Ticket t = ticketOf(shop.db(), entries);
    const TicketOutcome outcome = BookTicket(shop.db(), t, {TicketDiscount::Kind::Amount, 0.99}, cash(250000),
                                             QStringLiteral("admin"), When);
    QCOMPARE(outcome.outcome, BookingOutcome::Booked);
    // 500 lines of 2 × 2.50 make 2500.00; less 0.99 that is 2499.01, and 2500.00 in cash leaves
    // 0.99 change.
    QCOMPARE(outcome.ticket.figures.due, Fen(249901));
    QCOMPARE(outcome.ticket.change, Fen(99));
    QCOMPARE(count(shop, "xiaoshoujilu"), 500);
    QCOMPARE(count(shop, "xiaopiaohang"), 500);
    // Each line's share of the 99 fen is only 0.198 fen and rounds down to nothing, so the sum
    // comes right only if the fen left over are handed out too.
    QCOMPARE(ToFen(shop.scalar(QStringLiteral("select total(phJine) from xiaopiaohang")).toDouble()), Fen(249901));
}

namespace {

// Everything the records and the statistics show of a shop's sales of day.
QStringList recordsOf(Database& db, const QDate& day, const QString& exportFile)
{
    const SalesQuery query = SalesQuery::day(day);
    const ResultSet rows = RunSalesQuery(db, query);
    QStringList out;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < rows.fieldCount(); ++f)
            cells << rows.text(r, f);
        out << cells.join(u'|');
    }
    const SalesTotals totals = TotalsOf(rows);
    // After one text for each sales row come the totals, the export, two lines of statistics and
    // one for each goods in topProfit; the caller counts on that layout.
    out << QStringLiteral("totals %1 %2").arg(totals.records).arg(NumberText(totals.profit));
    if (WriteHtmlFile(exportFile, QueryRows(db, query.sql(), query.params())) != HtmlOutcome::Written)
        out << QStringLiteral("nothing exported");
    QFile f(exportFile);
    f.open(QIODevice::ReadOnly);
    // The whole file as one text, so a difference of a single byte in the export shows up.
    out << QString::fromLatin1(f.readAll().toBase64());
    const SalesStatistics s = GatherStatistics(db, {day, day}, Grouping::Day, day);
    for (const SalesFigures& figures : {s.total, s.todaySales})
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(figures.sales)
                   .arg(NumberText(figures.pieces), NumberText(figures.revenue), NumberText(figures.profit));
    for (const GoodsFigures& g : s.topProfit)
        out << QStringLiteral("%1 %2 %3").arg(g.no, NumberText(g.profit), NumberText(g.pieces));
    return out;
}

} // namespace

// A ticket's sales are sales like any other: the records, their totals, their export and
// the statistics show them exactly as they show the same sales booked in the sales window.
void tst_ticketbooking::ticketShowsInTheRecordsAsSales()
{
    AwayFromMidnight();
    QTemporaryDir exports;
    // Read once and used for the ticket, the typed sales and the statistics of both shops, so
    // their days cannot differ.
    const QDate today = QDate::currentDate();
    TestShop counter, salesWindow;
    HandTicket hand(counter);
    // Gives the second shop the same goods, stock and prices; its ticket is never booked.
    HandTicket same(salesWindow);
    const TicketOutcome outcome = BookTicket(counter.db(), hand.ticket, hand.discount, cash(10000), QStringLiteral("admin"),
                                             QDateTime(today, QTime(9, 0)));
    QCOMPARE(outcome.outcome, BookingOutcome::Booked);
    // The same three sales typed into the sales window, at the prices the ticket booked.
    const ResultSet booked = counter.db().query(
        QStringLiteral("select xNo, xName, xLeibie, xDanwei, xRukujia, xXiaojia, xNum from xiaoshoujilu order by XID"));
    // Read in the order of XID and typed in that order, so both shops list their rows alike.
    for (int r = 0; r < booked.recordCount(); ++r) {
        const auto text = [&](const char* c) { return booked.text(r, QString::fromLatin1(c)); };
        const SaleEntry sale{today, text("xNo"), text("xName"), text("xLeibie"), text("xDanwei"),
                             text("xRukujia"), text("xXiaojia"), text("xNum")};
        QCOMPARE(BookSale(salesWindow.db(), sale), BookingOutcome::Booked);
    }
    const QStringList viaTicket = recordsOf(counter.db(), today, exports.filePath(QStringLiteral("a.html")));
    // Three sales rows, the totals, the export, two lines of statistics and three goods. An export
    // that failed would add a line and break the count.
    QCOMPARE(viaTicket.size(), 3 + 1 + 1 + 2 + 3);
    QCOMPARE(viaTicket, recordsOf(salesWindow.db(), today, exports.filePath(QStringLiteral("b.html"))));
}

// The sales records may delete a ticket's sales row: the ticket stays, that line marked.
void tst_ticketbooking::deletedSalesRowShowsOnItsTicket()
{
    TestShop shop;
    HandTicket hand(shop);
    const TicketOutcome outcome = BookTicket(shop.db(), hand.ticket, hand.discount, cash(10000), QStringLiteral("admin"), When);
    const qint64 xid = shop.scalar(QStringLiteral("select XID from xiaoshoujilu where xNo = 'NZ002'")).toLongLong();
    QCOMPARE(DeleteSale(shop.db(), xid), 1);
    const ResultSet lines = TicketLines(shop.db(), outcome.ticket.id).read();
    QCOMPARE(lines.recordCount(), 3);
    QCOMPARE(lines.text(0, QStringLiteral("备注")), QString());
    // The second line is the trousers'; their sales row is gone, so the note appears here and not
    // on the first line.
    QCOMPARE(lines.text(1, QStringLiteral("备注")), QStringLiteral("销售记录已删除"));
    // The amount is still known without the sales row, and the ticket's due below does not shrink
    // either.
    QCOMPARE(lines.text(1, QStringLiteral("金额")), QStringLiteral("31.11"));
    QCOMPARE(TicketById(shop.db(), outcome.ticket.id)->due, Fen(10000));
}

// A serialization failure in the middle of a ticket (made by a trigger, the first two
// times the ticket row is written) runs the whole ticket again; it is booked once.
void tst_ticketbooking::serverConflictRunsTheTicketAgain()
{
    if (!TestShop::onServer())
        QSKIP("a server's conflicts");
    TestShop shop;
    HandTicket hand(shop);
    // A sequence is not rolled back with its transaction. A counter in a table would return to its
    // old value after each failure, and the conflict would come back every time.
    shop.db().exec(QStringLiteral("create sequence conflicts"));
    // The first two calls of nextval give 1 and 2 and raise the error; the third gives 3 and lets
    // the row through.
    shop.db().exec(QStringLiteral("create function conflict() returns trigger language plpgsql as $f$ begin "
                                  "if nextval('conflicts') <= 2 then "
                                  "raise exception 'could not serialize access' using errcode = 'serialization_failure'; "
                                  "end if; return new; end $f$"));
    shop.db().exec(QStringLiteral("create trigger conflict before insert on xiaopiao for each row execute function conflict()"));
    const TicketOutcome outcome = BookTicket(shop.db(), hand.ticket, hand.discount, cash(10000), QStringLiteral("admin"), When);
    QCOMPARE(outcome.outcome, BookingOutcome::Booked);
    QCOMPARE(count(shop, "xiaopiao"), 1);
    QCOMPARE(count(shop, "xiaoshoujilu"), 3);
    // 10 − 2 = 8: the stock is taken once, so the two failed runs left nothing behind.
    QCOMPARE(shop.scalar(QStringLiteral("select hNum from Huopin where hNo = 'NZ001'")).toDouble(), 8.0);
}

// Tills (programs of their own) booking tickets over the same 20 goods at once, with
// purchases between: every goods' stock is its start and purchases less its sales, every
// ticket is whole, its lines adding up to what was due, and the only refusals are of stock.
void tst_ticketbooking::tillsNeverLoseStock()
{
    TillsShop shop;
    const int tills = TestShop::onServer() ? 4 : 2;
    constexpr int tickets = 300;
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int t = 0; t < tills; ++t) {
        // A QProcess can be neither copied nor moved, so the vector holds pointers.
        programs.push_back(std::make_unique<QProcess>());
        // A till's error output goes straight to this program's own; its standard output stays
        // apart for the counts.
        programs.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Each till gets a seed of its own, and all are started before the first is waited for, so
        // that they overlap.
        programs.back()->start(QCoreApplication::applicationFilePath(),
                               QStringList{QStringLiteral("--till"), QString::number(t + 1), QString::number(tickets)}
                                   + shop.where());
    }
    int booked = 0;
    for (auto& p : programs) {
        // Up to nine minutes for each program, in milliseconds.
        QVERIFY(p->waitForFinished(540000));
        const QString said = QString::fromUtf8(p->readAllStandardOutput());
        QVERIFY2(p->exitCode() == 0, qPrintable(said));
        const QStringList counts = said.split(u'\n').first().split(u' ');
        booked += counts.at(0).toInt();
        qInfo("till: tickets %s, refused over stock %s, purchases %s, returns %s, refused beyond what was sold %s",
              qPrintable(counts.at(0)), qPrintable(counts.at(1)), qPrintable(counts.at(2)), qPrintable(counts.at(3)),
              qPrintable(counts.at(4)));
    }
    // Opened once every till has ended, so the checks read a state that no longer moves.
    Database db = TillsShop::open(shop.where());
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaopiao")).value(0, 0).toInt(), booked);
    // Tickets can be refused or left empty, but more than a quarter must be booked, 300 of 1200
    // with four tills, or the run proves little.
    QVERIFY(booked > tills * tickets / 4);
    for (int i = 0; i < ConcurrentGoods; ++i) {
        const QString no = goodsNo(i);
        const double stock = GoodsByNumber(db, no).value(0, QStringLiteral("hNum")).toDouble();
        const double bought = db.query(QStringLiteral("select total(jNum) from jinhuojilu where jNo = ?"), {no}).value(0, 0).toDouble();
        // Returns are negative sales rows and so already lower this sum: 2 sold and 0.5 given back
        // count as 1.5.
        const double sold = db.query(QStringLiteral("select total(xNum) from xiaoshoujilu where xNo = ?"), {no}).value(0, 0).toDouble();
        // QCOMPARE allows doubles a small difference. Quantities in halves add up exactly, so 17
        // digits as text demand the very same number.
        QCOMPARE(QByteArray::number(stock, 'g', 17), QByteArray::number(StartStock + bought - sold, 'g', 17));
        QVERIFY2(stock >= 0, qPrintable(no));
    }
    // Every sale belongs to a ticket's line, and every line to a sales row of its goods and
    // quantity; every return's negative sales row to a return's line of a sale, never
    // returned beyond what it sold; every ticket's lines add up to its 应收 to the fen.
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x left join xiaopiaohang h on h.phXID = x.XID "
                                     "where x.xNum > 0 and (h.PHID is null or h.phNo <> x.xNo or h.phNum <> x.xNum)"))
                 .value(0, 0)
                 .toInt(),
             0);
    // The return's line holds the quantity as a positive number, hence the changed sign. Its link
    // to the original sale must be set, since no till deletes sales.
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x left join tuihuohang t on t.thXID = x.XID "
                                     "where x.xNum < 0 and (t.THID is null or t.thNum <> -x.xNum or t.thYuanXID is null)"))
                 .value(0, 0)
                 .toInt(),
             0);
    // Adds up all returns of one sale, whichever till booked them: two tills giving back the same
    // piece would push the sum past what was sold.
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x join (select thYuanXID, total(thNum) as back "
                                     "from tuihuohang group by thYuanXID) r on r.thYuanXID = x.XID where r.back > x.xNum"))
                 .value(0, 0)
                 .toInt(),
             0);
    // Without a single return the two checks above would pass with nothing to look at.
    QVERIFY(db.query(QStringLiteral("select count(*) from tuihuo")).value(0, 0).toInt() > 0);
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaopiaohang where phXID is null")).value(0, 0).toInt(), 0);
    // The left join keeps a ticket without lines in the result, with a count of 0, so the check of
    // at least one line can catch it.
    const ResultSet sums = db.query(QStringLiteral("select p.pYingshou, total(h.phJine), count(h.PHID) from xiaopiao p "
                                                   "left join xiaopiaohang h on h.phPID = p.PID group by p.PID, p.pYingshou"));
    for (int r = 0; r < sums.recordCount(); ++r) {
        QCOMPARE(ToFen(sums.value(r, 1).toDouble()), ToFen(sums.value(r, 0).toDouble()));
        QVERIFY(sums.value(r, 2).toInt() >= 1);
    }
    // As many different numbers as tickets: no two tills were given the same one.
    QCOMPARE(db.query(QStringLiteral("select count(distinct pNo) from xiaopiao")).value(0, 0).toInt(), booked);
}

// A main of its own instead of QTEST_MAIN, since the program is also the till. The --till start
// has to be taken out before qExec, which would read the arguments as Qt Test's own options.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args.at(1) == u"--till")
        return tillProgram(args);
    tst_ticketbooking test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ticketbooking.moc"
