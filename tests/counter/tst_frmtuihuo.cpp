/*
 * Drives the returns window: a ticket, or a sale without one, is looked up, quantities to give
 * back are entered in its lines, and new goods may be scanned to turn the return into an exchange.
 * The fixture books a ticket directly in the shop's database, so the window has something to find.
 * The tests then compare refund, difference and dialogs on screen with the stock, returns, tickets
 * and sales records stored. Most expected stock figures therefore start from the goods added less
 * what that ticket already sold.
 */
#include "CounterQueries.h"
#include "GridReaders.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "ResultGrid.h"
#include "RetailPrice.h"
#include "SaleBooking.h"
#include "TicketBooking.h"
#include "WindowDriver.h"
#include "frmtuihuo.h"
#include "frmxiaopiao.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

namespace {

// Columns of the grid of sold goods, in screen order. Back is the one the user fills in; the
// ticket test walks from SoldNumber to Back, so the order has to match the grid.
enum SoldColumn { SoldNumber, SoldName, SoldPrice, SoldQuantity, Returned, Returnable, Back };

// The returns window over a shop with one ticket of today: 3 shirts NZ001 at 19.90 and a
// pair of trousers NZ002 at 35.00; socks NZ003 (9.50, 4 in stock) to exchange for.
struct Returns : WindowDriver<frmtuihuo> {
    QString ticket;
    // After the booking below the stock is NZ001 10 - 3 = 7 and NZ002 5 - 1 = 4, with NZ003
    // untouched at 4. The stock checks in the tests count from these figures.
    explicit Returns(bool admin = true)
    {
        shop.ctx.session = {QStringLiteral("admin"), admin};
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 5, 20, QStringLiteral("裤子"));
        shop.addGoods(QStringLiteral("NZ003"), 4, 5, QStringLiteral("袜子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        SetRetailPrice(shop.db(), QStringLiteral("NZ003"), 9.5);
        Ticket t;
        int at = 0;
        // The goods must have been added by now, as the result of ScanGoods is dereferenced
        // unchecked. The scan reports its line through at, which setQuantity then uses to make it
        // three shirts.
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ001")), &at);
        t.setQuantity(at, QStringLiteral("3"));
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ002")));
        // 9470 fen is the exact sum due: 3 x 19.90 + 35.00 = 94.70. Booking at the current time
        // makes it a ticket of today, and its number is kept for the lookups.
        ticket = BookTicket(shop.db(), t, {}, {QStringLiteral("现金"), 9470}, QStringLiteral("admin"),
                            QDateTime::currentDateTime())
                     .ticket.number;
    }
    QTableWidget* sold() { return get<QTableWidget>("gridtui"); }
    QString cell(int row, int column) { return sold()->item(row, column)->text(); }
    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    void findTicket()
    {
        retype("txtpiaohao", ticket);
        enter("txtpiaohao");
    }
    // What an edit of the quantity coming back commits.
    void giveBack(int row, const QString& quantity) { sold()->item(row, Back)->setText(quantity); }
    void scanNew(const QString& number)
    {
        retype("txtxinbianhao", number);
        enter("txtxinbianhao");
    }
    double stock(const char* no)
    {
        // The goods number is bound as a value, and a missing row cannot be told from a stock of
        // zero by the number returned.
        return shop.scalar(QStringLiteral("select hNum from Huopin where hNo = ?"), {QString::fromLatin1(no)}).toDouble();
    }
    qint64 count(const char* table)
    {
        return shop.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
};

} // namespace

class tst_frmtuihuo : public QObject {
    Q_OBJECT
private slots:
    // Runs once ahead of all tests, before any window or number text is made.
    void initTestCase() { PinTestLocale(); }
    void menuOpensItForEveryOperator();
    void ticketShowsWhatCanComeBack();
    void unknownTicketIsTold();
    void quantitiesAreChecked_data();
    void quantitiesAreChecked();
    void returnBooksAndSaysTheRefund();
    void exchangeByKeyboardAlone();
    void bookedReturnIsHandedOn();
    void exchangeShowsTheDifference_data();
    void exchangeShowsTheDifference();
    void refusedExchangeStaysOnScreen();
    void goodsGoneOnlyAnAdministratorRefunds();
    void saleWithoutTicketFoundByDayAndGoods();
    void ticketQueryShowsTheReturn();
};

void tst_frmtuihuo::menuOpensItForEveryOperator()
{
    Returns r(false);
    QCOMPARE(OpenFromMenu(r.shop.ctx, MenuEntry::Returns).name, QStringLiteral("frmtuihuo"));
}

void tst_frmtuihuo::ticketShowsWhatCanComeBack()
{
    Returns r;
    r.open();
    QCOMPARE(r.window().windowTitle(), QStringLiteral("退货换货"));
    QCOMPARE(r.focused(), QStringLiteral("txtpiaohao"));
    // A ticket that is found hands the focus to its lines. Nothing has been returned yet, so all 3
    // shirts can come back and the last cell is empty, not 0.
    r.findTicket();
    QCOMPARE(r.sold()->rowCount(), 2);
    QStringList row;
    for (int c = SoldNumber; c <= Back; ++c)
        row << r.cell(0, c);
    QCOMPARE(row, (QStringList{"NZ001", "衬衫", "19.90", "3", "0", "3", ""}));
    QCOMPARE(r.focused(), QStringLiteral("gridtui"));
    QCOMPARE(r.label("lblyuan"), QStringLiteral("小票号: ") + r.ticket);
}

void tst_frmtuihuo::unknownTicketIsTold()
{
    Returns r;
    r.open();
    // A good ticket is shown first, so the empty grid at the end proves that a failed search
    // clears the lines of the one before. Otherwise they could be returned under the wrong number.
    r.findTicket();
    r.retype("txtpiaohao", QStringLiteral("20990101-0001"));
    r.enter("txtpiaohao");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("查无此小票号!\n小票号: 20990101-0001"));
    QCOMPARE(r.sold()->rowCount(), 0);
}

void tst_frmtuihuo::quantitiesAreChecked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::addColumn<QString>("refund");
    QTest::newRow("above what was sold") << "4" << "退货数量超过可退数量!\n货品编号: NZ001, 可退: 3" << "0.00";
    QTest::newRow("nothing") << "0" << "退货数量必须大于 0!\n货品编号: NZ001, 可退: 3" << "0.00";
    QTest::newRow("negative") << "-1" << "退货数量必须大于 0!\n货品编号: NZ001, 可退: 3" << "0.00";
    QTest::newRow("letters") << "2件" << "退货数量必须是数字!\n货品编号: NZ001, 可退: 3" << "0.00";
    // Fractions are allowed: 1.5 x 19.90 = 29.85. The row after it has blanks around the 3, which
    // must not count as letters.
    QTest::newRow("a fraction") << "1.5" << "" << "29.85";
    QTest::newRow("all of it") << " 3 " << "" << "59.70";
}

void tst_frmtuihuo::quantitiesAreChecked()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, refund);
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, typed);
    QCOMPARE(r.shop.dialogs.lastText(), refusal);
    QCOMPARE(r.label("lblyingtui"), refund);
    QCOMPARE(r.label("lblchae"), QString()); // a difference only in an exchange
    if (refusal.isEmpty())
        return;
    // A refused quantity is wiped from its cell, so confirming afterwards finds nothing chosen and
    // must store no return.
    QCOMPARE(r.cell(0, Back), QString());
    r.click("cmdqueding");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("请选择要退的货品, 并填写退货数量!"));
    QCOMPARE(r.count("tuihuo"), 0);
}

void tst_frmtuihuo::returnBooksAndSaysTheRefund()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, QStringLiteral("2"));
    QCOMPARE(r.label("lblyingtui"), QStringLiteral("39.80"));
    r.click("cmdqueding");
    const QString said = r.shop.dialogs.lastText();
    QVERIFY2(said.startsWith(QStringLiteral("退货成功! 退货单号: T")) && said.endsWith(QStringLiteral("应退: 39.80 (现金)")),
             qPrintable(said));
    // 7 shirts were left after the ticket, and the 2 returned make 9.
    QCOMPARE(r.stock("NZ001"), 9.0);
    QCOMPARE(r.sold()->rowCount(), 0); // ready for the next customer
    QCOMPARE(r.label("lblyingtui"), QStringLiteral("0.00"));
    QCOMPARE(r.focused(), QStringLiteral("txtpiaohao"));
    // The ticket is looked up again to see the return counted against it: of 3 sold, 2 are back
    // and 1 can still come. The same quantity that was taken before is now refused.
    r.findTicket();
    QCOMPARE(r.cell(0, Returned), QStringLiteral("2"));
    QCOMPARE(r.cell(0, Returnable), QStringLiteral("1"));
    r.giveBack(0, QStringLiteral("2"));
    QVERIFY(r.shop.dialogs.lastText().startsWith(QStringLiteral("退货数量超过可退数量!")));
}

// A scanned receipt, the quantity typed, Enter down the lines to the new goods, a scan,
// Enter twice: booked.
void tst_frmtuihuo::exchangeByKeyboardAlone()
{
    Returns r;
    r.open();
    r.type("txtpiaohao", r.ticket);
    r.enter("txtpiaohao");
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1")); // the shirts' line, opened for editing
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The editor hands over its text through queued events, so the cell may be read only after
    // these have run.
    QCoreApplication::processEvents();
    QCOMPARE(r.cell(0, Back), QStringLiteral("1"));
    QCOMPARE(r.focused(), QStringLiteral("gridtui"));
    // The step to the next line may come after the commit, so this keeps checking while events run
    // instead of looking once.
    QTRY_COMPARE(r.sold()->currentRow(), 1); // on to the next line
    QCOMPARE(r.sold()->currentColumn(), int(Back));
    // The trousers get no quantity. Return on the last line leaves the grid for the new goods, so
    // a line left empty simply does not come back.
    r.key("gridtui", Qt::Key_Return);
    QCOMPARE(r.focused(), QStringLiteral("txtxinbianhao"));
    r.type("txtxinbianhao", QStringLiteral("NZ003"));
    r.enter("txtxinbianhao");
    // One shirt back at 19.90 against socks at 9.50 leaves 10.40 to refund. The next Enter finds
    // the number box empty and therefore goes on to the button.
    QCOMPARE(r.label("lblchae"), QStringLiteral("应退: 10.40"));
    r.enter("txtxinbianhao");
    QCOMPARE(r.focused(), QStringLiteral("cmdqueding"));
    r.enter("cmdqueding");
    QVERIFY2(r.shop.dialogs.lastText().startsWith(QStringLiteral("换货成功!")), qPrintable(r.shop.dialogs.texts().join('\n')));
    QCOMPARE(r.stock("NZ001"), 8.0);
    QCOMPARE(r.stock("NZ003"), 3.0);
}

// What a return slip is printed from: the return as it was booked, the window empty by then.
void tst_frmtuihuo::bookedReturnIsHandedOn()
{
    Returns r;
    std::vector<BookedReturn> handed;
    // Starts at -1, a count no grid can have, so 0 at the end shows that the callback ran and saw
    // an empty window.
    int linesOnScreen = -1;
    r.open(nullptr, ReturnHandOn([&](const BookedReturn& b, QWidget*) {
        handed.push_back(b);
        linesOnScreen = r.sold()->rowCount();
    }));
    r.findTicket();
    r.giveBack(1, QStringLiteral("1"));
    r.list("cmbfukuan")->setCurrentText(QStringLiteral("微信"));
    // Dialogs are counted before the click: with a receiver for the booked return, the window must
    // hand it over without a success message of its own.
    const int notices = int(r.shop.dialogs.texts().size());
    r.click("cmdqueding");
    QCOMPARE(handed.size(), size_t(1));
    QCOMPARE(int(r.shop.dialogs.texts().size()), notices);
    // The callback stored a copy, so this reference does not depend on the window, which has
    // already been cleared.
    const BookedReturn& b = handed.front();
    QVERIFY(b.number.startsWith(QStringLiteral("T")));
    QCOMPARE(b.originalTicket, r.ticket);
    QCOMPARE(b.payment, QStringLiteral("微信"));
    QCOMPARE(b.operatorName, QStringLiteral("admin"));
    QCOMPARE(b.refund, Fen(3500));
    QCOMPARE(b.lines.size(), size_t(1));
    QCOMPARE(b.lines[0].goodsNumber, QStringLiteral("NZ002"));
    QCOMPARE(b.lines[0].quantity, 1.0);
    QVERIFY(!b.exchange);
    QCOMPARE(linesOnScreen, 0);
}

void tst_frmtuihuo::exchangeShowsTheDifference_data()
{
    QTest::addColumn<int>("line");      // of the ticket, one piece back
    QTest::addColumn<int>("socks");     // scanned in exchange
    QTest::addColumn<QString>("newDue");
    QTest::addColumn<QString>("difference");
    // 35.00 back less 2 x 9.50 = 19.00 leaves 16.00 to refund. In the row after it 3 x 9.50 =
    // 28.50 exceeds the shirt's 19.90, so the customer pays 8.60 more.
    QTest::newRow("trousers for two pairs of socks") << 1 << 2 << "19.00" << "应退: 16.00";
    QTest::newRow("a shirt for three pairs") << 0 << 3 << "28.50" << "应补: 8.60";
}

void tst_frmtuihuo::exchangeShowsTheDifference()
{
    QFETCH(int, line);
    QFETCH(int, socks);
    QFETCH(QString, newDue);
    QFETCH(QString, difference);
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(line, QStringLiteral("1"));
    for (int i = 0; i < socks; ++i)
        r.scanNew(QStringLiteral("NZ003"));
    // However many scans, the socks stay on one line; only its quantity grows.
    QCOMPARE(r.get<QTableWidget>("gridxin")->rowCount(), 1);
    QCOMPARE(r.label("lblxinhuo"), newDue);
    QCOMPARE(r.label("lblchae"), difference);
    QCOMPARE(r.get<QPushButton>("cmdqueding")->text(), QStringLiteral("确定换货(&O)"));
    r.click("cmdqueding");
    const QString said = r.shop.dialogs.lastText();
    QVERIFY2(said.startsWith(QStringLiteral("换货成功!")) && said.contains(difference), qPrintable(said));
    // One piece comes back on top of what the ticket left: trousers 4 + 1 = 5, shirts 7 + 1 = 8.
    QCOMPARE(r.stock(line == 1 ? "NZ002" : "NZ001"), line == 1 ? 5.0 : 8.0);
    QCOMPARE(r.stock("NZ003"), 4.0 - socks);
    // The original ticket and a new one: the goods taken in exchange are booked as a ticket of
    // their own, which the return names.
    QCOMPARE(r.count("xiaopiao"), 2);
    QCOMPARE(r.get<QTableWidget>("gridxin")->rowCount(), 0);
    const std::vector<TicketReturn> returns = ReturnsOfTicket(r.shop.db(), TicketByNumber(r.shop.db(), r.ticket)->id);
    QCOMPARE(returns.size(), size_t(1));
    QVERIFY(said.contains(QStringLiteral("新小票号: ") + returns[0].exchangeTicket));
}

// Another till sold the socks meanwhile: nothing is stored, the lines stay to be mended.
void tst_frmtuihuo::refusedExchangeStaysOnScreen()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(1, QStringLiteral("1"));
    r.scanNew(QStringLiteral("NZ003"));
    r.scanNew(QStringLiteral("NZ003"));
    // Leaves 1 pair where the window has 2 on its list, changed in the database behind its back so
    // that only the booking can notice.
    r.shop.db().exec(QStringLiteral("update Huopin set hNum = 1 where hNo = 'NZ003'"));
    r.click("cmdqueding");
    QCOMPARE(r.shop.dialogs.lastText(), OverStockText(QStringLiteral("NZ003")));
    QCOMPARE(r.count("tuihuo"), 0);
    // The trousers are not back in stock either: return and new sale are stored together or not at
    // all.
    QCOMPARE(r.stock("NZ002"), 4.0);
    QCOMPARE(r.sold()->rowCount(), 2);
    QCOMPARE(r.cell(1, Back), QStringLiteral("1"));
    QCOMPARE(r.get<QTableWidget>("gridxin")->rowCount(), 1);
}

void tst_frmtuihuo::goodsGoneOnlyAnAdministratorRefunds()
{
    // Each round has its own shop and window, so the goods deleted for the operator are there
    // again for the administrator.
    for (bool admin : {false, true}) {
        Returns r(admin);
        r.open();
        QCOMPARE(r.get<QCheckBox>("chkjinqian")->isEnabled(), admin);
        r.findTicket();
        // Deleted after the ticket was found, so the line is on screen while the goods record it
        // would return stock to is gone.
        r.shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'NZ002'"));
        r.giveBack(1, QStringLiteral("1"));
        r.click("cmdqueding");
        QVERIFY2(r.shop.dialogs.lastText().contains(QStringLiteral("货品 NZ002 已不在货品资料中")),
                 qPrintable(r.shop.dialogs.lastText()));
        QCOMPARE(r.count("tuihuo"), 0);
        if (!admin)
            continue;
        r.get<QCheckBox>("chkjinqian")->setChecked(true);
        // The quantity is not entered again: it survived the refusal, and ticking the box is all
        // that changed.
        r.click("cmdqueding");
        QVERIFY2(r.shop.dialogs.lastText().endsWith(QStringLiteral("应退: 35.00 (现金)")), qPrintable(r.shop.dialogs.lastText()));
        // The refund is still recorded as a sale of -1, even though there is no stock to add the
        // piece to.
        QCOMPARE(r.shop.scalar(QStringLiteral("select xNum from xiaoshoujilu where xNo = 'NZ002' and xNum < 0")).toDouble(), -1.0);
        // The consent holds for one return only and must not carry over to the next customer.
        QVERIFY(!r.get<QCheckBox>("chkjinqian")->isChecked());
    }
}

// A sale of the sales window has no ticket: found by its day and goods number.
void tst_frmtuihuo::saleWithoutTicketFoundByDayAndGoods()
{
    Returns r;
    const QDate today = QDate::currentDate();
    const SaleEntry sale{today, QStringLiteral("NZ003"), QStringLiteral("袜子"), {}, {}, QStringLiteral("5"),
                         QStringLiteral("9.5"), QStringLiteral("2")};
    QCOMPARE(BookSale(r.shop.db(), sale), BookingOutcome::Booked);
    r.open();
    // A day without such a sale comes first, to show that the date narrows the search. The number
    // is typed in small letters and still has to match NZ003 below.
    r.get<QDateEdit>("dt")->setDate(today.addDays(-1));
    r.type("txtbianhao", QStringLiteral("nz003"));
    r.enter("txtbianhao");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("这一天没有这个货品的销售记录!"));
    r.get<QDateEdit>("dt")->setDate(today);
    // Only the date was changed; the number is still in its box, and the button searches the same
    // way as Enter does.
    r.click("cmdcha");
    QCOMPARE(r.sold()->rowCount(), 1);
    QCOMPARE(r.cell(0, SoldPrice), QStringLiteral("9.50"));
    r.giveBack(0, QStringLiteral("1"));
    r.click("cmdqueding");
    QVERIFY2(r.shop.dialogs.lastText().endsWith(QStringLiteral("应退: 9.50 (现金)")), qPrintable(r.shop.dialogs.lastText()));
    // 4 pairs less the 2 sold, plus the 1 returned, make 3.
    QCOMPARE(r.stock("NZ003"), 3.0);
}

// 小票查询 shows a ticket's returns under it and marks the returned line.
void tst_frmtuihuo::ticketQueryShowsTheReturn()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, QStringLiteral("1"));
    r.click("cmdqueding");
    // The second window gets the same shop context, so it reads the return just booked from the
    // same database.
    frmxiaopiao query(r.shop.ctx);
    query.show();
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    auto* box = query.findChild<QLineEdit*>(QStringLiteral("txtpiaohao"));
    box->setText(r.ticket);
    QTest::keyClick(box, Qt::Key_Return);
    auto* lines = query.findChild<ResultGrid*>(QStringLiteral("Grid2"));
    QCOMPARE(GridColumn(*lines, 0), (QStringList{"NZ001", "NZ002"}));
    // The mark stands in the last column, reached by counting from the end so that other columns
    // may be added before it. Trousers that did not come back have an empty mark.
    QCOMPARE(GridColumn(*lines, lines->columns() - 1), (QStringList{"已退 1", ""}));
    const QString figures = query.findChild<QLabel*>(QStringLiteral("lblpiao"))->text();
    // The date in the return number is left open as eight digits, so the day of the run does not
    // matter. The closing $ makes the return the last line of the text.
    QVERIFY2(figures.contains(QRegularExpression(QStringLiteral("\n退货 T\\d{8}-0001: 应退 19.90$"))), qPrintable(figures));
}

// Generates main() for this test program; the moc output has to follow the class, because Q_OBJECT
// is used in a source file here.
QTEST_MAIN(tst_frmtuihuo)
#include "tst_frmtuihuo.moc"
