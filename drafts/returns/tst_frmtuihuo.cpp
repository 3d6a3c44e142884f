/*
 * Drives the returns window as an operator would and checks its cells, labels, messages and the
 * shop's database afterwards. Each test builds its own Returns, whose constructor stocks a shop
 * and books one ticket, so no test depends on another. Most then open the window, find the ticket,
 * write a quantity into the last column and confirm. The final test goes on into the ticket query
 * window to see the return from there.
 */
#include "CounterQueries.h"
#include "GridReaders.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "ResultGrid.h"
#include "RetailPrice.h"
#include "SalesRecords.h"
#include "TicketBooking.h"
#include "WindowDriver.h"
#include "frmtuihuo.h"
#include "frmxiaopiao.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QTableWidget>

namespace {

// Repeats the window's own column enum, which is private there. The order must match, since cells
// are read and written by these numbers.
enum SoldColumn { SoldNumber, SoldName, SoldPrice, SoldQuantity, Returned, Returnable, Back };

// The returns window over a shop with one ticket of today: 3 shirts NZ001 at 19.90 and
// one pair of trousers NZ002 at 35.00; socks NZ003 (9.50, 4 in stock) to exchange for.
struct Returns : WindowDriver<frmtuihuo> {
    QString ticket;
    // The session is set before a test opens the window, because the window reads isAdmin while
    // building its controls.
    explicit Returns(bool admin = true)
    {
        shop.ctx.session = {QStringLiteral("admin"), admin};
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 5, 20, QStringLiteral("裤子"));
        shop.addGoods(QStringLiteral("NZ003"), 4, 5, QStringLiteral("袜子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        SetRetailPrice(shop.db(), QStringLiteral("NZ003"), 9.5);
        // Three shirts and one pair of trousers make 3 × 19.90 + 35.00 = 94.70, the 9470 fen paid.
        // The booking leaves 7 shirts and 4 trousers in stock, the figures the later stock checks
        // start from.
        Ticket t;
        int at = 0;
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ001")), &at);
        t.setQuantity(at, QStringLiteral("3"));
        t.scan(*ScanGoods(shop.db(), QStringLiteral("NZ002")));
        ticket = BookTicket(shop.db(), t, {}, {QStringLiteral("现金"), 9470}, QStringLiteral("admin"),
                            QDateTime::currentDateTime())
                     .ticket.number;
    }
    QTableWidget* sold() { return get<QTableWidget>("gridtui"); }
    QString cell(int row, int column) { return sold()->item(row, column)->text(); }
    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    void findTicket()
    {
        type("txtpiaohao", ticket);
        enter("txtpiaohao");
    }
    // Setting the text raises itemChanged, so the quantity passes through the window's own check
    // just like a typed one. The row must already exist, so findTicket() comes first.
    void giveBack(int row, const QString& quantity) { sold()->item(row, Back)->setText(quantity); }
    // Reads the stock from the database and not from the window, so it proves what was really
    // booked.
    double stock(const char* no)
    {
        return shop.scalar(QStringLiteral("select hNum from Huopin where hNo = ?"), {QString::fromLatin1(no)}).toDouble();
    }
};

} // namespace

class tst_frmtuihuo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void menuOpensItForEveryOperator();
    void ticketShowsWhatCanComeBack();
    void unknownTicketIsTold();
    void quantityAboveReturnableRefused();
    void returnBooksAndSaysTheRefund();
    void exchangeShowsTheDifference();
    void ticketQueryShowsTheReturn();
};

// Uses a session without administrator rights; the menu entry must still lead to this window.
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
    r.findTicket();
    QCOMPARE(r.sold()->rowCount(), 2);
    QStringList row;
    for (int c = SoldNumber; c <= Back; ++c)
        row << r.cell(0, c);
    // Nothing has come back yet, so all 3 are returnable and the quantity to return starts blank.
    // The price is 5970 fen over 3 pieces.
    QCOMPARE(row, (QStringList{"NZ001", "衬衫", "19.90", "3", "0", "3", ""}));
    QVERIFY(!r.get<QCheckBox>("chkjinqian")->isChecked());
}

void tst_frmtuihuo::unknownTicketIsTold()
{
    Returns r;
    r.open();
    r.type("txtpiaohao", QStringLiteral("20990101-0001"));
    r.enter("txtpiaohao");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("查无此小票号!"));
    QCOMPARE(r.sold()->rowCount(), 0);
}

// 4 is more than the 3 returnable: the cell goes back to blank and the refund stays 0.00.
// Confirming then sends a request with no lines, which the booking refuses, and the tuihuo table
// stays empty.
void tst_frmtuihuo::quantityAboveReturnableRefused()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, QStringLiteral("4"));
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("退货数量超过可退数量!"));
    QCOMPARE(r.cell(0, Back), QString());
    QCOMPARE(r.label("lblyingtui"), QStringLiteral("0.00"));
    r.click("cmdqueding");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("请选择要退的货品和数量!"));
    QCOMPARE(r.shop.scalar(QStringLiteral("select count(*) from tuihuo")).toInt(), 0);
}

// Two shirts at 19.90 make 39.80, and the stock goes from 7 to 9. Finding the same ticket again
// shows that the booking was stored: 2 returned, 1 still returnable.
void tst_frmtuihuo::returnBooksAndSaysTheRefund()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, QStringLiteral("2"));
    QCOMPARE(r.label("lblyingtui"), QStringLiteral("39.80"));
    r.click("cmdqueding");
    QVERIFY2(r.shop.dialogs.lastText().endsWith(QStringLiteral("应退: 39.80")), qPrintable(r.shop.dialogs.lastText()));
    QCOMPARE(r.stock("NZ001"), 9.0);
    QCOMPARE(r.sold()->rowCount(), 0); // ready for the next customer
    r.findTicket();
    QCOMPARE(r.cell(0, Returned), QStringLiteral("2"));
    QCOMPARE(r.cell(0, Returnable), QStringLiteral("1"));
}

void tst_frmtuihuo::exchangeShowsTheDifference()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(1, QStringLiteral("1"));
    r.type("txtxinbianhao", QStringLiteral("NZ003"));
    r.enter("txtxinbianhao");
    r.type("txtxinbianhao", QStringLiteral("NZ003"));
    r.enter("txtxinbianhao");
    QCOMPARE(r.label("lblxinhuo"), QStringLiteral("19.00"));
    QCOMPARE(r.label("lblchae"), QStringLiteral("应退: 16.00"));
    r.click("cmdqueding");
    QVERIFY2(r.shop.dialogs.lastText().startsWith(QStringLiteral("换货成功!")), qPrintable(r.shop.dialogs.lastText()));
    QVERIFY(r.shop.dialogs.lastText().endsWith(QStringLiteral("应退: 16.00")));
    // Trousers: 5 less 1 sold plus 1 returned is 5 again. Socks: 4 less the 2 taken is 2.
    QCOMPARE(r.stock("NZ002"), 5.0);
    QCOMPARE(r.stock("NZ003"), 2.0);
}

// 小票查询 shows a ticket's returns under it and marks the returned line.
void tst_frmtuihuo::ticketQueryShowsTheReturn()
{
    Returns r;
    r.open();
    r.findTicket();
    r.giveBack(0, QStringLiteral("1"));
    r.click("cmdqueding");
    // The query window is created after the return is booked. It is worked through findChild() and
    // key events because the driver's helpers act on the returns window.
    frmxiaopiao query(r.shop.ctx);
    query.show();
    QTest::qWaitForWindowExposed(&query);
    auto* box = query.findChild<QLineEdit*>(QStringLiteral("txtpiaohao"));
    box->setText(r.ticket);
    QTest::keyClick(box, Qt::Key_Return);
    auto* lines = query.findChild<ResultGrid*>(QStringLiteral("Grid2"));
    QCOMPARE(GridColumn(*lines, 0), (QStringList{"NZ001", "NZ002"}));
    // The last column carries the mark: one shirt came back, while the trousers' cell stays blank.
    QCOMPARE(GridColumn(*lines, lines->columns() - 1), (QStringList{"已退 1", ""}));
    QVERIFY2(query.findChild<QLabel*>(QStringLiteral("lblpiao"))->text().contains(QStringLiteral("退货 T")),
             qPrintable(query.findChild<QLabel*>(QStringLiteral("lblpiao"))->text()));
}

// The class is declared in this source file, so its generated moc code has to be included here as
// well.
QTEST_MAIN(tst_frmtuihuo)
#include "tst_frmtuihuo.moc"
