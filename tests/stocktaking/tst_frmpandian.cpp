/*
 * Drives the stocktaking window through its own boxes, lists and buttons, then checks what the
 * grid, labels, dialogs and database show. A counting test builds a Counting, which fills its shop
 * with three goods, opens the window, starts a count and enters goods; the window works on the
 * count it holds as current until that is booked or abandoned. Where a second program is needed,
 * the test opens another connection to the same shop folder and changes the data behind the
 * window's back. Expected amounts are counted minus expected stock, times cost price.
 */
#include "GoodsQueries.h"
#include "ModalWindows.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "StockCount.h"
#include "StocktakingFixture.h"
#include "WindowDriver.h"
#include "frmpandian.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

// The goods are added in the constructor, so they are in the shop before a test calls open().
// Widgets are looked up by object name, so renaming one in the window breaks these helpers at run
// time, not when compiling.
struct Counting : WindowDriver<frmpandian> {
    Counting() { AddCountedGoods(shop); }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
    QString cell(const QString& no, const QString& header) { return CellOf(*grid(), no, header); }
    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    // Index 0 of the scope list is the whole shop, so the count that starts takes in all three
    // goods.
    void startAll()
    {
        list("cmbfanwei")->setCurrentIndex(0);
        click("cmdkaishi");
    }
    // Enter in the goods number box alone counts one more piece, as a barcode scanner would do it.
    void scan(const QString& no)
    {
        retype("txtbianhao", no);
        enter("txtbianhao");
    }
    // Enter in the quantity box stores the typed figure in place of what was counted before: 6.5
    // and then 5 leaves 5, not 11.5.
    void count(const QString& no, const QString& quantity)
    {
        retype("txtbianhao", no);
        retype("txtshuliang", quantity);
        enter("txtshuliang");
    }
    // Read from the goods table and not from the grid, so it shows whether a booking has really
    // changed the stock.
    double stock(const QString& no) { return GoodsByNumber(shop.db(), no).value(0, QStringLiteral("hNum")).toDouble(); }
};

} // namespace

class tst_frmpandian : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void menuOpensTheWindows_data();
    void menuOpensTheWindows();
    void scansAddOne();
    void typedQuantity();
    void refusals_data();
    void refusals();
    void countOfACategory();
    void continuedAfterClosing();
    void bookingTellsWhatMoved();
    void bookingDeclinedStoresNothing();
    void countBookedElsewhere();
    void abandoning();
};

void tst_frmpandian::initTestCase()
{
    PinTestLocale();
}

void tst_frmpandian::menuOpensTheWindows_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("window");
    QTest::newRow("库存盘点") << "kcpd" << "frmpandian";
    QTest::newRow("库存预警") << "kcyj" << "frmyujing";
    QTest::newRow("库存调整记录") << "tzjl" << "frmtzjl";
}

void tst_frmpandian::menuOpensTheWindows()
{
    QFETCH(QString, entry);
    QFETCH(QString, window);
    TestShop shop;
    shop.signIn(QStringLiteral("admin"));
    QCOMPARE(OpenFromMenu(shop.ctx, entry).name, window);
}

void tst_frmpandian::scansAddOne()
{
    Counting c;
    c.open();
    QCOMPARE(c.window().windowTitle(), QStringLiteral("库存盘点"));
    c.startAll();
    QCOMPARE(RecordColumn(*c.grid(), 1), (QStringList{"NZ001", "NZ002", "NZ003"}));
    QCOMPARE(c.label("lblhuopin"), QStringLiteral("3"));
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
    // The spaces and small letters of the second scan must not make it another goods: all three
    // land on NZ001.
    for (const char* scanned : {"NZ001", " nz001 ", "NZ001"})
        c.scan(QString::fromUtf8(scanned));
    QCOMPARE(c.shop.dialogs.shown.size(), 0);
    // 3 counted against 10 expected is -7, and -7 × 12.5 is -87.5. The label shows the same loss
    // without its sign and with two decimals.
    QCOMPARE(c.cell("NZ001", "实盘数量"), QStringLiteral("3"));
    QCOMPARE(c.cell("NZ001", "差异数量"), QStringLiteral("-7"));
    QCOMPARE(c.cell("NZ001", "差异金额"), QStringLiteral("-87.5"));
    QCOMPARE(c.cell("NZ001", "结果"), QStringLiteral("盘亏"));
    QCOMPARE(c.cell("NZ002", "结果"), QStringLiteral("未盘"));
    // Goods are counted here, not pieces: three scans of NZ001 are still one goods done.
    QCOMPARE(c.label("lblyipan"), QStringLiteral("1"));
    QCOMPARE(c.label("lblpankui"), QStringLiteral("87.50"));
    QCOMPARE(c.focused(), QStringLiteral("txtbianhao"));
    QCOMPARE(c.box("txtbianhao")->selectedText(), QStringLiteral("NZ001")); // the next scan replaces it
    // Row 0 of the grid is the header, so the first goods is row 1.
    QCOMPARE(c.grid()->currentRow(), 1);
}

void tst_frmpandian::typedQuantity()
{
    Counting c;
    c.open();
    c.startAll();
    // 6.5 against 5 in stock is 1.5 over, at 20 a piece a gain of 30.
    c.count(QStringLiteral("NZ002"), QStringLiteral("6.5"));
    QCOMPARE(c.cell("NZ002", "实盘数量"), QStringLiteral("6.5"));
    QCOMPARE(c.cell("NZ002", "结果"), QStringLiteral("盘盈"));
    QCOMPARE(c.label("lblpanying"), QStringLiteral("30.00"));
    QCOMPARE(c.text("txtshuliang"), QString());
    // The correction to 5 has to take the earlier gain out of the totals again, and the goods must
    // not be counted as done twice.
    c.count(QStringLiteral("NZ002"), QStringLiteral("5"));
    QCOMPARE(c.cell("NZ002", "结果"), QStringLiteral("相符"));
    QCOMPARE(c.label("lblpanying"), QStringLiteral("0.00"));
    QCOMPARE(c.label("lblyipan"), QStringLiteral("1"));
}

void tst_frmpandian::refusals_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("goodsNo");
    QTest::addColumn<QString>("quantity"); // empty: a scan
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no count yet") << false << "NZ001" << "" << "请先开始一个新的盘点, 或继续一个未完成的盘点!" << "txtbianhao";
    QTest::newRow("unknown goods") << true << "NZ404" << "" << "查无此编号!" << "txtbianhao";
    QTest::newRow("text") << true << "NZ001" << "五个" << "实盘数量必须是数字!" << "txtshuliang";
    QTest::newRow("below 0") << true << "NZ001" << "-1" << "实盘数量不能小于 0!" << "txtshuliang";
    // 1e400 is written like a number but is beyond the range of a double, so it gets the same
    // message as plain text.
    QTest::newRow("too large") << true << "NZ001" << "1e400" << "实盘数量必须是数字!" << "txtshuliang";
    QTest::newRow("no goods number") << true << "" << "3" << "请输入货品编号!" << "txtbianhao";
}

void tst_frmpandian::refusals()
{
    QFETCH(bool, started);
    QFETCH(QString, goodsNo);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Counting c;
    c.open();
    if (started)
        c.startAll();
    c.box("txtbianhao")->setText(goodsNo);
    // An empty quantity takes the scanning path by Enter; any other goes through the button, so
    // the rows cover both ways in.
    if (quantity.isEmpty()) {
        c.enter("txtbianhao");
    } else {
        c.box("txtshuliang")->setText(quantity);
        c.click("cmdluru");
    }
    // The whole list of messages is compared, so a second dialog after the right one would fail as
    // well.
    QCOMPARE(c.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(c.focused(), focus);
    // count() of a column passes over nulls, and a line not yet counted holds null in phShipan.
    // The lines of a started count may therefore be there while the result is still 0.
    QCOMPARE(c.shop.scalar(QStringLiteral("select count(phShipan) from pandianhang")).toInt(), 0);
}

void tst_frmpandian::countOfACategory()
{
    Counting c;
    c.open();
    c.list("cmbfanwei")->setCurrentIndex(1);
    QCOMPARE(c.list("cmbzhi")->count(), 0); // the shop's category list is empty
    c.click("cmdkaishi");
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("请选择要盘点的类别!"));
    c.shop.addListValues({QStringLiteral("男装"), QStringLiteral("童装")});
    // Setting index 1 again while it is already 1 would signal no change in Qt. Going by way of 0
    // makes the window fill the value list anew, now with the two categories.
    c.list("cmbfanwei")->setCurrentIndex(0);
    c.list("cmbfanwei")->setCurrentIndex(1);
    // The second value is 童装, which AddCountedGoods gave to NZ003 alone; NZ001 is therefore
    // refused as out of scope further down.
    c.list("cmbzhi")->setCurrentIndex(1);
    c.click("cmdkaishi");
    QCOMPARE(RecordColumn(*c.grid(), 1), QStringList{"NZ003"});
    QVERIFY(c.label("lblpandian").contains(QStringLiteral("类别: 童装")));
    c.scan(QStringLiteral("NZ001"));
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("货品 NZ001 不在本次盘点的范围之内!"));
}

// Every entry is stored as it comes: a new window goes on with the newest open count.
void tst_frmpandian::continuedAfterClosing()
{
    Counting c;
    c.open();
    c.startAll();
    const qint64 count = *c.window().currentCount();
    c.count(QStringLiteral("NZ001"), QStringLiteral("7"));
    c.window().close();
    c.open();
    QCOMPARE(c.window().currentCount(), std::optional<qint64>(count));
    QCOMPARE(c.list("cmbweiwan")->count(), 1);
    QCOMPARE(c.cell("NZ001", "实盘数量"), QStringLiteral("7"));
    QCOMPARE(c.label("lblyipan"), QStringLiteral("1"));
    // The scan adds to the 7 stored before closing, which shows that counting goes on from the
    // database and not from zero.
    c.scan(QStringLiteral("NZ001"));
    QCOMPARE(c.cell("NZ001", "实盘数量"), QStringLiteral("8"));
}

// A sale booked at another till while the count is open: the question names the goods, and
// the booking keeps the sale.
void tst_frmpandian::bookingTellsWhatMoved()
{
    Counting c;
    c.open();
    c.startAll();
    c.count(QStringLiteral("NZ001"), QStringLiteral("8"));
    c.count(QStringLiteral("NZ002"), QStringLiteral("6"));
    // A second connection to the same shop plays the other till, so the window learns of the sale
    // only from the database.
    Database till = OpenShop(c.shop.ctx.settings, c.shop.folder());
    BookSale(till, {QDate::currentDate(), QStringLiteral("NZ001"), {}, {}, {}, QStringLiteral("12.5"),
                    QStringLiteral("20"), QStringLiteral("3")});
    c.box("txtyuanyin")->setText(QStringLiteral("季末盘点"));
    c.click("cmdjizhang");
    // The question comes first, then the result. No answer is queued here, and the booking goes
    // ahead.
    const QStringList texts = c.shop.dialogs.texts();
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].startsWith(QStringLiteral("以下货品在盘点开始后有销售或进货, 差异将按记账时的库存计算:\nNZ001\n")), qPrintable(texts[0]));
    QVERIFY2(texts[0].contains(QStringLiteral("还有 1 种货品未盘点, 它们的库存保持不变。")), qPrintable(texts[0]));
    // The sale of 3 leaves NZ001 at 7, and 8 counted less those 3 makes 5: 2 lost at 12.5 is 25.
    // NZ002 goes from 5 to 6, a gain of 20.
    QCOMPARE(texts[1], QStringLiteral("盘点记账成功! 调整了 2 种货品的库存, 盘盈 20.00 元, 盘亏 25.00 元。\n"
                                      "盘点期间有销售或进货的货品: NZ001"));
    QCOMPARE(c.stock("NZ001"), 5.0);
    QCOMPARE(c.stock("NZ002"), 6.0);
    QCOMPARE(c.stock("NZ003"), 4.0);
    QCOMPARE(c.window().currentCount(), std::nullopt);
    QCOMPARE(c.list("cmbweiwan")->count(), 0);
    QCOMPARE(c.shop.scalar(QStringLiteral("select tYuanyin from kucuntiaozheng where tNo = 'NZ002'")).toString(),
             QStringLiteral("季末盘点"));
}

void tst_frmpandian::bookingDeclinedStoresNothing()
{
    Counting c;
    c.open();
    c.startAll();
    c.click("cmdjizhang");
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("还没有盘点任何货品!"));
    // With the box ticked, goods not counted are booked as 0, so there is something to book even
    // though nothing was entered.
    c.get<QCheckBox>("chkweipan")->setChecked(true);
    // The queued No serves one question only: the second click below finds none left and books.
    c.shop.dialogs.answers = {Answer::No};
    c.click("cmdjizhang");
    QCOMPARE(c.shop.dialogs.shown.last().buttons, MessageButtons::YesNo);
    QCOMPARE(c.stock("NZ001"), 10.0);
    QCOMPARE(c.shop.scalar(QStringLiteral("select count(*) from kucuntiaozheng")).toInt(), 0);
    c.click("cmdjizhang"); // all uncounted goods as 0
    QCOMPARE(c.stock("NZ001"), 0.0);
    QCOMPARE(c.shop.scalar(QStringLiteral("select count(*) from kucuntiaozheng")).toInt(), 3);
}

// Another administrator booked the count meanwhile: no entry, no second booking.
void tst_frmpandian::countBookedElsewhere()
{
    Counting c;
    c.open();
    c.startAll();
    const qint64 count = *c.window().currentCount();
    c.count(QStringLiteral("NZ001"), QStringLiteral("8"));
    // Booked over another connection, so the window still holds the count as current and must find
    // out from the database at its next entry.
    Database other = OpenShop(c.shop.ctx.settings, c.shop.folder());
    QCOMPARE(BookCount(other, count, {QStringLiteral("老板"), {}, false, QDateTime::currentDateTime()}).outcome,
             CountBooking::Outcome::Booked);
    c.scan(QStringLiteral("NZ002"));
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("该盘点已经记账或作废, 不能再录入!"));
    c.click("cmdjizhang");
    QCOMPARE(c.shop.dialogs.lastText(), QStringLiteral("盘点 %1 已经记账, 不能重复记账!").arg(count));
    // One record, from the other booking: only NZ001 was counted, 10 → 8.
    QCOMPARE(c.shop.scalar(QStringLiteral("select count(*) from kucuntiaozheng")).toInt(), 1);
    QCOMPARE(c.stock("NZ001"), 8.0);
}

void tst_frmpandian::abandoning()
{
    Counting c;
    c.open();
    c.startAll();
    c.count(QStringLiteral("NZ001"), QStringLiteral("8"));
    // The first click is answered No and must leave the count current; the second one, with no
    // answer queued, gives it up.
    c.shop.dialogs.answers = {Answer::No};
    c.click("cmdzuofei");
    QVERIFY(c.window().currentCount());
    c.click("cmdzuofei");
    QCOMPARE(c.window().currentCount(), std::nullopt);
    QCOMPARE(c.list("cmbweiwan")->count(), 0);
    // An emptied grid yields one blank entry here, not an empty list.
    QCOMPARE(GridColumn(*c.grid(), 1), QStringList{""});
    QCOMPARE(c.stock("NZ001"), 10.0);
    QCOMPARE(c.label("lblyipan"), QStringLiteral("0"));
}

// The test class is declared in this source file, so the moc output has to be included below,
// after the class.
QTEST_MAIN(tst_frmpandian)
#include "tst_frmpandian.moc"
