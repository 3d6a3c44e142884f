/*
 * Drives the checkout window as a cashier would and checks what it shows against what the shop's
 * database stores. A fixture stocks a shop and signs in; the tests scan goods into the grid, edit
 * cells, set discount and payment, and click 结账 or press Enter to book. Refusals are read from the
 * dialogs the shop records, bookings from the ticket and sales tables, so a refused ticket can be
 * told from one stored in part. Each fixture stocks its goods before the window opens, and no test
 * relies on tickets booked by another.
 */
#include "CounterQueries.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "RetailPrice.h"
#include "SaleBooking.h"
#include "Today.h"
#include "WindowDriver.h"
#include "frmshouyin.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

namespace {

// Grid columns in screen order, so the values serve as column indexes. The scan test walks from
// Number to Amount and compares the texts in that order, so a column added or moved in the grid
// has to be added or moved here too.
enum Column { Number, Name, Spec, Price, Quantity, Discount, Amount };

// The checkout over a fresh shop with three goods, signed in as an administrator unless told
// otherwise: NZ001 (stock 10, retail price 19.90), NZ002 (stock 1, retail price 35),
// NZ003 (stock 5, no price of its own).
struct Checkout : WindowDriver<frmshouyin> {
    // Session, goods and prices are all in place before open() is called. NZ003 must stay without
    // a retail price: the price tests need a scan that finds none.
    explicit Checkout(bool admin = true)
    {
        shop.ctx.session = {QStringLiteral("admin"), admin};
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 1, 20, QStringLiteral("裤子"));
        shop.addGoods(QStringLiteral("NZ003"), 5, 5, QStringLiteral("袜子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
    }
    QTableWidget* grid() { return get<QTableWidget>("gridhang"); }
    int lines() { return grid()->rowCount(); }
    // Needs an existing row and a cell that holds an item: item() gives null otherwise, and text()
    // is called on the result unchecked.
    QString cell(int row, int column) { return grid()->item(row, column)->text(); }
    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    void scan(const QString& number)
    {
        retype("txtbianhao", number);
        enter("txtbianhao");
    }
    // Keys to whatever has the focus, as a keyboard sends them (a cell's editor included).
    static void typeHere(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // A cell's editor hands its text over once the events queued meanwhile have run.
    static void enterHere()
    {
        // The focus widget is looked up when the key is sent, so the cell's editor must still have
        // the focus at this point.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // What an edit in the grid commits.
    void edit(int row, int column, const QString& text) { grid()->item(row, column)->setText(text); }
    qint64 count(const char* table)
    {
        // The table name is spliced into the text because an SQL placeholder can stand for a value
        // but not for a table. Callers pass fixed names.
        return shop.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
};

} // namespace

class tst_frmshouyin : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once before the first test, so what it sets holds for all of them. A slot
    // ending in _data supplies the rows for the slot of the same name without the suffix, which
    // then runs once per row.
    void initTestCase() { PinTestLocale(); }
    void opensReadyForTheFirstScan();
    void menuOpensItForEveryOperator();
    void scanAddsALineOrOneMore_data();
    void scanAddsALineOrOneMore();
    void unknownNumberAddsNothing();
    void scanOffersAPrice();
    void lineEditsAreChecked_data();
    void lineEditsAreChecked();
    void cashCheckOut();
    void ticketByKeyboardAlone();
    void oddFenTakenOff();
    void otherPaymentTakesWhatIsDue();
    void deleteKeyRemovesTheLine();
    void screenShowsEveryLine();
    void rememberPriceForAdministrators_data();
    void rememberPriceForAdministrators();
    void refusedTicketStaysOnScreen();
    void badDiscountOrPaymentRefused_data();
    void badDiscountOrPaymentRefused();
};

void tst_frmshouyin::opensReadyForTheFirstScan()
{
    Checkout c;
    c.open();
    QCOMPARE(c.window().windowTitle(), QStringLiteral("收银台"));
    QCOMPARE(c.label("Label1"), QStringLiteral("收银台"));
    QCOMPARE(c.get<QLabel>("Label1")->font().pointSizeF(), 21.75);
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
    QCOMPARE(c.lines(), 0);
    QCOMPARE(c.label("lblheji"), QStringLiteral("0.00"));
}

// Signed in without administrator rights, so this fails if the menu entry is ever kept for
// administrators.
void tst_frmshouyin::menuOpensItForEveryOperator()
{
    Checkout c(false);
    QCOMPARE(OpenFromMenu(c.shop.ctx, MenuEntry::Checkout).name, QStringLiteral("frmshouyin"));
}

// All three spellings have to lead to the stored number NZ001, both when the line is created and
// when a second scan looks for the line to add to.
void tst_frmshouyin::scanAddsALineOrOneMore_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored") << "NZ001";
    QTest::newRow("other letter case") << "nz001";
    QTest::newRow("surrounding blanks") << "  NZ001 ";
}

void tst_frmshouyin::scanAddsALineOrOneMore()
{
    QFETCH(QString, typed);
    Checkout c;
    c.open();
    c.scan(typed);
    QCOMPARE(c.lines(), 1);
    QStringList row;
    // Price is shown as entered (19.9) while the amount has two decimals (19.90), so the two cells
    // differ in text although one piece was scanned.
    for (int col = Number; col <= Amount; ++col)
        row << c.cell(0, col);
    QCOMPARE(row, (QStringList{"NZ001", "衬衫", "L", "19.9", "1", "0", "19.90"}));
    QCOMPARE(c.text("txtbianhao"), QString());
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
    // The same number again raises the quantity of its line instead of adding a second one: 2 x
    // 19.90 = 39.80, in the line and in the total.
    c.scan(typed);
    QCOMPARE(c.lines(), 1);
    QCOMPARE(c.cell(0, Quantity), QStringLiteral("2"));
    QCOMPARE(c.cell(0, Amount), QStringLiteral("39.80"));
    QCOMPARE(c.label("lblheji"), QStringLiteral("39.80"));
    QVERIFY(c.shop.dialogs.shown.isEmpty());
}

void tst_frmshouyin::unknownNumberAddsNothing()
{
    Checkout c;
    c.open();
    // A line is on the ticket beforehand, so the count of 1 further down shows that the failed
    // scan neither added a line nor dropped the existing one.
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("XX999"));
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("查无此编号!"));
    QCOMPARE(c.lines(), 1);
    QCOMPARE(c.box("txtbianhao")->selectedText(), QStringLiteral("XX999")); // the next scan types over it
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
}

// Its retail price, else the price it last sold at, else the price cell waits for one.
void tst_frmshouyin::scanOffersAPrice()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ003"));
    QCOMPARE(c.cell(0, Price), QString());
    // Item views make a cell's editor a child of their viewport, so a focus widget with that
    // parent is an open editor and not the grid itself.
    QCOMPARE(QApplication::focusWidget()->parentWidget(), c.grid()->viewport()); // its editor is open
    QCOMPARE(c.grid()->currentColumn(), int(Price));
    // Setting the item's text stands in for typing into the open editor. Once a price is there the
    // amount follows, and the focus returns to the number box for the next scan.
    c.edit(0, Price, QStringLiteral("8.8"));
    QCOMPARE(c.cell(0, Amount), QStringLiteral("8.80"));
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));

    // Books a sale at 7.5 without going through the window. The 8.8 typed above was never booked,
    // so a later offer of 7.5 can only come from this sale.
    const SaleEntry sold{QDate::currentDate(), QStringLiteral("NZ003"), {}, {}, {}, QStringLiteral("5"),
                         QStringLiteral("7.5"), QStringLiteral("1")};
    QCOMPARE(BookSale(c.shop.db(), sold), BookingOutcome::Booked);
    // The old line has to go first: a scan of a number already on the ticket would only raise its
    // quantity and offer no price. The Delete key acts on the current cell's line.
    c.grid()->setCurrentCell(0, Price);
    c.key("gridhang", Qt::Key_Delete);
    c.scan(QStringLiteral("NZ003"));
    QCOMPARE(c.cell(0, Price), QStringLiteral("7.5"));
}

void tst_frmshouyin::lineEditsAreChecked_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::addColumn<QString>("shown");   // the cell afterwards
    QTest::addColumn<QString>("amount");
    QTest::newRow("quantity") << int(Quantity) << "3" << "" << "3" << "59.70";
    QTest::newRow("quantity above the stock") << int(Quantity) << "11" << "超过库存最大限额!\n货品编号: NZ001" << "1"
                                              << "19.90";
    QTest::newRow("quantity of letters") << int(Quantity) << "abc" << "数量必须是数字!" << "1" << "19.90";
    QTest::newRow("quantity zero") << int(Quantity) << "0" << "数量必须大于 0!" << "1" << "19.90";
    QTest::newRow("price") << int(Price) << "25" << "" << "25" << "25.00";
    // 1e300 is a valid number, so it gets past a check for digits and has to be caught by the size
    // of the amount. The cell then goes back to 19.9.
    QTest::newRow("price of 1e300") << int(Price) << "1e300" << "金额过大!\n货品编号: NZ001" << "19.9" << "19.90";
    // The discount is the percentage taken off, not the one left to pay: 20 on 19.90 gives 19.90 x
    // 0.80 = 15.92.
    QTest::newRow("discount") << int(Discount) << "20" << "" << "20" << "15.92";
    QTest::newRow("discount above 100 %") << int(Discount) << "120" << "折扣必须在 0 到 100 之间!" << "0" << "19.90";
}

void tst_frmshouyin::lineEditsAreChecked()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, shown);
    QFETCH(QString, amount);
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.edit(0, column, typed);
    // For an edit that is taken the refusal is empty, so this also proves that no dialog came up.
    QCOMPARE(c.shop.dialogs.lastText(), refusal);
    QCOMPARE(c.cell(0, column), shown);
    QCOMPARE(c.cell(0, Amount), amount);
    // With a single line on the ticket the total equals that line's amount, so a refused edit must
    // leave both as they were.
    QCOMPARE(c.label("lblheji"), amount);
}

void tst_frmshouyin::cashCheckOut()
{
    // The ticket number carries the date of booking and is compared further down with the date
    // asked for after it, so both have to fall on the same day.
    AwayFromMidnight();
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ002"));
    QCOMPARE(c.label("lblyingshou"), QStringLiteral("54.90"));
    // 50 is less than the 54.90 due (19.90 + 35.00), so the click is refused. The ticket table
    // must still be empty before the payment is corrected.
    c.type("txtshishou", QStringLiteral("50"));
    c.click("cmdjiezhang");
    QVERIFY2(c.shop.dialogs.lastText().contains(QStringLiteral("实收金额少于应收金额 54.90")), qPrintable(c.shop.dialogs.lastText()));
    QCOMPARE(c.count("xiaopiao"), 0);
    c.retype("txtshishou", QStringLiteral("100"));
    QCOMPARE(c.label("lblzhaoling"), QStringLiteral("45.10"));
    c.click("cmdjiezhang");
    // The highest PID is the ticket just booked. Reading it back from the database checks what was
    // stored and not merely what the window said.
    const std::optional<StoredTicket> t = TicketById(c.shop.db(), c.shop.scalar(QStringLiteral("select max(PID) from xiaopiao")).toLongLong());
    QVERIFY(t);
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("结账成功! 小票号: %1").arg(t->number));
    QCOMPARE(t->number, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-0001"));
    // Fen are hundredths of a yuan: 54.90 is 5490, and 100.00 received leaves 4510 in change.
    QCOMPARE(t->due, Fen(5490));
    QCOMPARE(t->received, Fen(10000));
    QCOMPARE(t->change, Fen(4510));
    QCOMPARE(t->operatorName, QStringLiteral("admin"));
    // One sales record for each line of the ticket, not one for the ticket.
    QCOMPARE(c.count("xiaoshoujilu"), 2);
    // Empty for the next customer.
    QCOMPARE(c.lines(), 0);
    QCOMPARE(c.label("lblheji"), QStringLiteral("0.00"));
    QCOMPARE(c.text("txtshishou"), QString());
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
}

// Scanner and keyboard only: goods scanned, a quantity typed into its line, Enter in the empty
// number box goes to 实收, Enter there books.
void tst_frmshouyin::ticketByKeyboardAlone()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ003"));
    // NZ003 has no price, so the scan left its price cell open for editing with the focus in it.
    // The key goes to that editor; the number box gets the focus back once the price is committed.
    c.typeHere(QStringLiteral("4")); // the price the new line waits for
    c.enterHere();
    QVERIFY2(c.shop.dialogs.shown.isEmpty(), qPrintable(c.shop.dialogs.texts().join('\n')));
    QCOMPARE(c.cell(1, Price), QStringLiteral("4"));
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
    // The current cell is still the price of row 1, where the 4 was entered. Up leads to the price
    // in row 0, and Right from there to its quantity.
    QTest::keyClick(c.box("txtbianhao"), Qt::Key_Tab); // to the lines: up and right to the first line's quantity
    QCOMPARE(c.focused(), QStringLiteral("gridhang"));
    QTest::keyClick(c.grid(), Qt::Key_Up);
    QTest::keyClick(c.grid(), Qt::Key_Right);
    QCOMPARE(c.grid()->currentRow(), 0);
    QCOMPARE(c.grid()->currentColumn(), int(Quantity));
    c.typeHere(QStringLiteral("2"));
    c.enterHere();
    QCOMPARE(c.cell(0, Quantity), QStringLiteral("2"));
    c.enter("txtbianhao");
    QCOMPARE(c.focused(), QStringLiteral("txtshishou"));
    c.type("txtshishou", QStringLiteral("50"));
    c.enter("txtshishou");
    QVERIFY2(c.shop.dialogs.lastText().startsWith(QStringLiteral("结账成功!")), qPrintable(c.shop.dialogs.lastText()));
    // Two pieces at 19.90 and one at 4.00 make 43.80, so the quantity typed into the grid went
    // into the booked ticket.
    QCOMPARE(TicketById(c.shop.db(), c.shop.scalar(QStringLiteral("select max(PID) from xiaopiao")).toLongLong())->due,
             Fen(4380));
}

void tst_frmshouyin::oddFenTakenOff()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ002"));
    QCOMPARE(c.label("lblheji"), QStringLiteral("74.80"));
    // Takes off what exceeds whole yuan: 74.80 leaves 0.80, which is written into the discount box
    // with the kind set to 元, so that 74.00 is due.
    c.click("cmdmoling");
    QCOMPARE(c.text("txtzhekou"), QStringLiteral("0.80"));
    QCOMPARE(c.list("cmbzhekou")->currentText(), QStringLiteral("元"));
    QCOMPARE(c.label("lblyingshou"), QStringLiteral("74.00"));
    c.type("txtshishou", QStringLiteral("74"));
    c.click("cmdjiezhang");
    // The ticket table holds a single row here, so the query needs no condition. The discount is
    // stored as the amount taken off.
    QCOMPARE(c.shop.scalar(QStringLiteral("select pZhekou from xiaopiao")).toDouble(), 0.8);
    // The 0.80 spread over the lines in proportion: 39.80 takes 0.43, 35.00 takes 0.37.
    QCOMPARE(c.shop.scalar(QStringLiteral("select phJine from xiaopiaohang where phNo = 'NZ001'")).toDouble(), 39.37);
    QCOMPARE(c.shop.scalar(QStringLiteral("select phJine from xiaopiaohang where phNo = 'NZ002'")).toDouble(), 34.63);
}

void tst_frmshouyin::otherPaymentTakesWhatIsDue()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ002"));
    // Any change is a matter of cash, so for this payment the window fills in the 35.00 due itself
    // and locks the box. The stored change must be zero.
    c.list("cmbfukuan")->setCurrentText(QStringLiteral("支付宝"));
    QVERIFY(!c.box("txtshishou")->isEnabled());
    QCOMPARE(c.text("txtshishou"), QStringLiteral("35.00"));
    c.click("cmdjiezhang");
    QCOMPARE(c.shop.scalar(QStringLiteral("select pFukuan from xiaopiao")).toString(), QStringLiteral("支付宝"));
    QCOMPARE(c.shop.scalar(QStringLiteral("select pZhaoling from xiaopiao")).toDouble(), 0.0);
    QCOMPARE(c.list("cmbfukuan")->currentText(), QStringLiteral("现金")); // the next customer starts over
}

void tst_frmshouyin::deleteKeyRemovesTheLine()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ002"));
    // The key is meant for the grid, and the current cell decides which line goes. The column does
    // not matter as long as no editor is open in it.
    c.grid()->setFocus();
    c.grid()->setCurrentCell(0, Name);
    c.key("gridhang", Qt::Key_Delete);
    QCOMPARE(c.lines(), 1);
    QCOMPARE(c.cell(0, Number), QStringLiteral("NZ002"));
    QCOMPARE(c.label("lblheji"), QStringLiteral("35.00"));
    // No cell is chosen again before this click: the button has to take the line that became
    // current when the first one was removed.
    c.click("cmdshanchu");
    QCOMPARE(c.lines(), 0);
    QCOMPARE(c.label("lblheji"), QStringLiteral("0.00"));
}

// A scan repaints only what it changed: what is on screen afterwards must be what a fresh
// drawing of the window shows, for short tickets and for one long enough to scroll.
void tst_frmshouyin::screenShowsEveryLine()
{
    Checkout c;
    for (int i = 1; i <= 14; ++i) {
        const QString no = QStringLiteral("HP%1").arg(i, 3, 10, QLatin1Char('0'));
        c.shop.addGoods(no, 5, 10, QStringLiteral("衬衫%1").arg(i));
        // Prices run from 11 to 24, so the lines differ in price and amount as well as in name,
        // and a row painted in the wrong place shows up in the comparison.
        SetRetailPrice(c.shop.db(), no, 10 + i);
    }
    c.open();
    // The backing store holds the pixels last painted for the window, which is what a missed
    // repaint would leave stale. It is fetched after open(), since a window gets one only once it
    // is created.
    QPaintDevice* screen = c.window().backingStore()->paintDevice();
    // Guards the cast in the lambda below: the paint device may be treated as a QImage only if it
    // says it is one.
    QCOMPARE(screen->devType(), int(QInternal::Image));
    // The events queued meanwhile run first (the scroll bars come and go through them), then
    // the screen is read and the window drawn afresh.
    const auto screenIsUpToDate = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
        // Copied before grab() draws the window again, so the fresh drawing cannot alter the
        // pixels under test. The copy is cut to the window's own area, and both pictures are
        // brought to one format so that the comparison is of colours only.
        const QImage shown = static_cast<QImage*>(screen)->copy(c.window().rect()).convertToFormat(QImage::Format_RGB32);
        return shown == c.window().grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (int i = 1; i <= 14; ++i) {
        c.scan(QStringLiteral("HP%1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY2(screenIsUpToDate(), qPrintable(QStringLiteral("after line %1").arg(i)));
        // The columns fit: a sideways bar would only hide a line.
        QVERIFY2(!c.grid()->horizontalScrollBar()->isVisible(), qPrintable(QStringLiteral("line %1").arg(i)));
    }
    c.scan(QStringLiteral("HP003")); // one more on a line out of sight
    QVERIFY(screenIsUpToDate());
    // Removing the first line moves the others up, so far more than one row has to be repainted.
    c.grid()->setCurrentCell(0, Name);
    c.click("cmdshanchu");
    QVERIFY(screenIsUpToDate());
}

void tst_frmshouyin::rememberPriceForAdministrators_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("operator") << false;
}

void tst_frmshouyin::rememberPriceForAdministrators()
{
    QFETCH(bool, admin);
    Checkout c(admin);
    c.open();
    QCOMPARE(c.get<QPushButton>("cmdjizhu")->isEnabled(), admin);
    // An operator's button is disabled, so there is nothing more to try in that row.
    if (!admin)
        return;
    c.scan(QStringLiteral("NZ003"));
    // The price is only typed into the ticket's line here; it becomes the retail price through the
    // button, without any sale being booked.
    c.edit(0, Price, QStringLiteral("6.6"));
    c.click("cmdjizhu");
    QCOMPARE(RetailPrice(c.shop.db(), QStringLiteral("NZ003")), std::optional<double>(6.6));
    QVERIFY(c.shop.dialogs.lastText().contains(QStringLiteral("NZ003")));
}

// Another till sold the last piece between the scan and 结账: the whole ticket is refused,
// naming the goods, and stays on screen to be mended.
void tst_frmshouyin::refusedTicketStaysOnScreen()
{
    Checkout c;
    c.open();
    c.scan(QStringLiteral("NZ001"));
    c.scan(QStringLiteral("NZ002"));
    // Changes the stock directly in the database, so the window still believes in the one piece it
    // found at the scan. The check has to be made again on booking.
    c.shop.db().exec(QStringLiteral("update Huopin set hNum = 0 where hNo = 'NZ002'"));
    c.type("txtshishou", QStringLiteral("100"));
    c.click("cmdjiezhang");
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("超过库存最大限额!\n货品编号: NZ002"));
    QCOMPARE(c.lines(), 2);
    // NZ001 was in stock and could have been sold alone; no record of it shows that the ticket is
    // booked as a whole or not at all.
    QCOMPARE(c.count("xiaoshoujilu"), 0);
    QCOMPARE(c.count("xiaopiao"), 0);
    c.grid()->setCurrentCell(1, Name);
    c.click("cmdshanchu");
    // The payment is not typed again: the 100 entered before the refusal is still in its box and
    // covers the remaining 19.90.
    c.click("cmdjiezhang");
    QVERIFY(c.shop.dialogs.lastText().startsWith(QStringLiteral("结账成功!")));
    QCOMPARE(c.count("xiaoshoujilu"), 1);
}

void tst_frmshouyin::badDiscountOrPaymentRefused_data()
{
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("nothing on the ticket") << "" << "%" << "10" << "小票上还没有货品!";
    QTest::newRow("discount of letters") << "abc" << "%" << "100" << "整单优惠必须是数字!";
    QTest::newRow("discount above 100 %") << "101" << "%" << "100" << "整单折扣必须在 0 到 100 之间!";
    // 20 is a fair percentage but, taken as 元, more than the 19.90 on the ticket; the kind decides
    // which limit applies.
    QTest::newRow("discount above the total") << "20" << "元" << "100" << "整单优惠不能超过合计!";
    QTest::newRow("negative discount") << "-1" << "元" << "100" << "整单优惠不能为负数!";
    QTest::newRow("payment of text") << "" << "%" << "十块" << "实收必须是金额数字!";
    QTest::newRow("payment left empty") << "" << "%" << "" << "实收必须是金额数字!";
}

void tst_frmshouyin::badDiscountOrPaymentRefused()
{
    QFETCH(QString, discount);
    QFETCH(QString, kind);
    QFETCH(QString, received);
    QFETCH(QString, refusal);
    Checkout c;
    c.open();
    // Only the refusal about an empty ticket begins with 小票, so that row alone goes without a
    // scan. A new row whose refusal starts the same way would run on an empty ticket too.
    if (!refusal.startsWith(QStringLiteral("小票")))
        c.scan(QStringLiteral("NZ001"));
    c.list("cmbzhekou")->setCurrentText(kind);
    c.type("txtzhekou", discount);
    c.type("txtshishou", received);
    c.click("cmdjiezhang");
    QCOMPARE(c.shop.dialogs.lastText(), refusal);
    QCOMPARE(c.count("xiaopiao"), 0);
    QCOMPARE(c.count("xiaoshoujilu"), 0);
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_frmshouyin)
#include "tst_frmshouyin.moc"
