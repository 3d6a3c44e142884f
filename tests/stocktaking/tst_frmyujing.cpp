/*
 * Covers minimum stocks from three sides: the small window that sets them, the alert window that
 * lists goods running low, and the note on the main window. A goods is low when its stock is at or
 * below its minimum. The tests set minimums through the window or directly in the database, change
 * stock with real sales, and check that the list and the note follow. Each test has a shop of its
 * own with the three counted goods.
 */
#include "MinimumStock.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "SaleBooking.h"
#include "StocktakingFixture.h"
#include "WindowDriver.h"
#include "frmmain.h"
#include "frmyujing.h"
#include "frmzuidi.h"

#include <QLabel>
#include <QPushButton>

namespace {

struct Minimums : WindowDriver<frmzuidi> {
    Minimums() { AddCountedGoods(shop); }
    // The order matters: Enter in the goods box loads the minimum already set into the second box,
    // so the new one has to be typed after that.
    void set(const QString& no, const QString& minimum)
    {
        retype("txtbianhao", no);
        enter("txtbianhao");
        retype("txtzuidi", minimum);
        enter("txtzuidi");
    }
};

struct Alerts : WindowDriver<frmyujing> {
    Alerts() { AddCountedGoods(shop); }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
};

} // namespace

class tst_frmyujing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void settingAMinimum();
    void minimumRefusals_data();
    void minimumRefusals();
    void removingAMinimum();
    void alertListsLowGoods();
    void operatorsSeeButDoNotSet();
    void mainWindowSaysHowManyAreLow();
};

void tst_frmyujing::initTestCase()
{
    PinTestLocale();
}

void tst_frmyujing::settingAMinimum()
{
    Minimums m;
    m.open();
    m.type("txtbianhao", QStringLiteral("nz002"));
    m.enter("txtbianhao");
    QCOMPARE(m.get<QLabel>("lblhuopin")->text(), QStringLiteral("夹克  现有库存: 5"));
    QCOMPARE(m.focused(), QStringLiteral("txtzuidi"));
    // No minimum set shows as an empty box, not as 0, which would be a minimum too.
    QCOMPARE(m.text("txtzuidi"), QString());
    m.type("txtzuidi", QStringLiteral("6"));
    m.enter("txtzuidi");
    QCOMPARE(m.shop.dialogs.texts(), QStringList{"保存成功!"});
    QCOMPARE(MinimumStockOf(m.shop.db(), QStringLiteral("NZ002")), std::optional<double>(6));
    // 5 in stock against a minimum of 6 is low; with 2.5 further down it no longer is.
    QCOMPARE(LowStockCount(m.shop.db()), 1);
    // The goods number is still in its box after saving, so Enter alone looks it up again.
    m.enter("txtbianhao"); // shows what is set
    QCOMPARE(m.text("txtzuidi"), QStringLiteral("6"));
    m.set(QStringLiteral("NZ002"), QStringLiteral("2.5"));
    QCOMPARE(MinimumStockOf(m.shop.db(), QStringLiteral("NZ002")), std::optional<double>(2.5));
    QCOMPARE(LowStockCount(m.shop.db()), 0);
}

void tst_frmyujing::minimumRefusals_data()
{
    QTest::addColumn<QString>("goodsNo");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown goods") << "NZ404" << "3" << "查无此编号!";
    QTest::newRow("text") << "NZ001" << "三" << "最低库存必须是数字!";
    QTest::newRow("below 0") << "NZ001" << "-2" << "最低库存不能小于 0!";
    QTest::newRow("no goods number") << "" << "3" << "请输入货品编号!";
}

void tst_frmyujing::minimumRefusals()
{
    QFETCH(QString, goodsNo);
    QFETCH(QString, minimum);
    QFETCH(QString, message);
    Minimums m;
    m.open();
    m.box("txtbianhao")->setText(goodsNo);
    m.box("txtzuidi")->setText(minimum);
    m.click("cmdbaocun");
    QCOMPARE(m.shop.dialogs.texts(), QStringList{message});
    // A refused entry must store nothing, not even for the goods that exists.
    QCOMPARE(m.shop.scalar(QStringLiteral("select count(*) from zuidikucun")).toInt(), 0);
}

void tst_frmyujing::removingAMinimum()
{
    Minimums m;
    m.open();
    m.set(QStringLiteral("NZ003"), QStringLiteral("9"));
    m.click("cmdshanchu");
    QCOMPARE(m.shop.dialogs.lastText(), QStringLiteral("已取消该货品的最低库存。"));
    // The goods is still chosen after the first removal, so the second click finds no minimum left
    // and says so.
    m.click("cmdshanchu");
    QCOMPARE(m.shop.dialogs.lastText(), QStringLiteral("该货品没有设置最低库存。"));
    QCOMPARE(LowStockCount(m.shop.db()), 0);
}

void tst_frmyujing::alertListsLowGoods()
{
    Alerts a;
    // 10 in stock is above 9, so NZ001 gets on the list only through the sale of 2 below, which
    // leaves 8.
    SetMinimumStock(a.shop.db(), QStringLiteral("NZ001"), 9);
    // Stock 4 with minimum 4: being exactly at the minimum is enough to be listed.
    SetMinimumStock(a.shop.db(), QStringLiteral("NZ003"), 4);
    BookSale(a.shop.db(), {QDate::currentDate(), QStringLiteral("NZ001"), {}, {}, {}, QStringLiteral("12.5"),
                           QStringLiteral("20"), QStringLiteral("2")});
    a.open();
    QCOMPARE(a.window().windowTitle(), QStringLiteral("库存预警"));
    QCOMPARE(RecordColumn(*a.grid(), 1), (QStringList{"NZ001", "NZ003"}));
    QCOMPARE(CellOf(*a.grid(), "NZ001", "现有库存"), QStringLiteral("8"));
    QCOMPARE(CellOf(*a.grid(), "NZ001", "近30天销量"), QStringLiteral("2"));
    QCOMPARE(CellOf(*a.grid(), "NZ003", "近30天销量"), QStringLiteral("0"));
    // Set from the window: the list follows when the small window closes.
    WhenModalOpens<frmzuidi>([](frmzuidi& w) {
        w.findChild<QLineEdit*>("txtbianhao")->setText(QStringLiteral("NZ003"));
        // A minimum of 1 is below the 4 in stock, so NZ003 must drop off the list.
        w.findChild<QLineEdit*>("txtzuidi")->setText(QStringLiteral("1"));
        w.save();
        w.close();
    });
    a.shop.signIn(QStringLiteral("admin"));
    // This does not return until the small window closes, which is why the steps for that window
    // are handed over beforehand.
    a.window().setMinimums();
    QCOMPARE(RecordColumn(*a.grid(), 1), QStringList{"NZ001"});
}

void tst_frmyujing::operatorsSeeButDoNotSet()
{
    Alerts a;
    a.shop.addOperator(QStringLiteral("小李"), QStringLiteral("pw"), false);
    a.shop.signIn(QStringLiteral("小李"));
    a.open();
    // An operator without administrator rights may open the list, but the button for setting
    // minimums is off.
    QVERIFY(!a.get<QPushButton>("cmdshezhi")->isEnabled());
    // No minimum is set in this shop, so the grid gives its one blank entry.
    QCOMPARE(GridColumn(*a.grid(), 1), QStringList{""});
}

void tst_frmyujing::mainWindowSaysHowManyAreLow()
{
    TestShop shop;
    AddCountedGoods(shop);
    shop.signIn(QStringLiteral("admin"));
    frmmain window(shop.ctx, ShopWindows(shop.ctx));
    window.setStatusNote(ShopStatusNote(shop.ctx));
    window.RefreshOperatorDisplay();
    auto* note = window.findChild<QLabel*>("lblyujing");
    // The main window itself is not shown in this test, so isVisible() would be false either way;
    // isHidden() tells whether the label was hidden on its own account.
    QVERIFY(note->isHidden());
    // 5 at a minimum of 5 and 4 below one of 10 make the two goods the note speaks of.
    SetMinimumStock(shop.db(), QStringLiteral("NZ002"), 5);
    SetMinimumStock(shop.db(), QStringLiteral("NZ003"), 10);
    // Read again when a window closes, as after a sale.
    WhenModalOpens<QWidget>([](QWidget& w) { w.close(); });
    // Opens a window from the menu, which the step above closes at once; on its closing the main
    // window reads the number again.
    window.entry(MenuEntry::StockView)->trigger();
    QVERIFY(!note->isHidden());
    QCOMPARE(note->text(), QStringLiteral("库存预警: 2 种货品库存不足"));
}

QTEST_MAIN(tst_frmyujing)
#include "tst_frmyujing.moc"
