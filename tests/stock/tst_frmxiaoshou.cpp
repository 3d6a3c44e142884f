/*
 * Drives the frmxiaoshou window through its own widgets and then checks its fields, focus, dialogs
 * and database rows. A test builds a Sale, which brings a shop of its own, seeds goods, opens the
 * window and acts by control name. Most of the tests follow one path: Enter looks a goods number
 * up, cmdjisuan calculates, and cmdcun stores the sale and updates the goods row. What ties these
 * steps together is the calculation held by the window: a change to a figure voids it, and a store
 * uses it up. Slots ending in _data supply the rows for the slot of the same name.
 */
#include "GridReaders.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "ResultGrid.h"
#include "Schema.h"
#include "WindowDriver.h"
#include "frmxiaoshou.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

namespace {

// The same index serves GridColumn(), cellText() and the model, so a column inserted further left
// in the goods list has to be followed here.
constexpr int noColumn = 2; // 货品编号 in the goods list
// The order is the order of expected results throughout: stock left, profit, value of the stock
// left. "7", "22.5", "87.5" therefore means 7 units left, 22.5 earned and 87.5 still on the shelf.
const QStringList Labels = {"lblshengliang", "lbllirun", "lbljiecun"};

// Doubles compared digit for digit: QCOMPARE's fuzzy compare would pass 0.30000000000000004 as 0.3.
QByteArray exact(double value)
{
    // Seventeen significant digits tell any two different doubles apart, so equal texts here mean
    // equal values.
    return QByteArray::number(value, 'g', 17);
}

// The parentheses belong to the control's name. The boxes are 0 goods number, 1 name, 2 cost
// price, 3 sale price, 4 quantity and 5 stock.
QString txt(int i)
{
    return QStringLiteral("txt(%1)").arg(i);
}

// The sales window over a fresh shop, signed in as an administrator unless told otherwise.
struct Sale : WindowDriver<frmxiaoshou> {
    // The session is set in the constructor so that it is in place before a test calls open() or
    // goes through the menu.
    explicit Sale(bool admin = true) { shop.ctx.session = {QStringLiteral("admin"), admin}; }

    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    QStringList labels()
    {
        QStringList out;
        for (const QString& name : Labels)
            out << label(name);
        return out;
    }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
    // The goods numbers listed, top down.
    QStringList listed() { return GridColumn(*grid(), noColumn); }
    // Rows count from 1, as in cellText(), where row 0 is the header. The model counts its rows
    // from 0, hence the row - 1 below.
    void clickRow(int row)
    {
        const QPoint at = grid()->visualRect(grid()->model()->index(row - 1, noColumn)).center();
        // An item view takes its mouse events on the viewport, and visualRect() answers in
        // viewport coordinates, so the click must go there and not to the grid itself.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
    }
    // Looks the goods up by Enter and types the sale's price and quantity.
    void fill(const QString& no, const QString& price, const QString& quantity)
    {
        type(txt(0), no);
        // This Enter also fills name, cost price, category, unit and stock from the catalogue,
        // which is why only two more boxes need typing. It has to come before them, because the
        // lookup moves the focus.
        enter(txt(0));
        type(txt(3), price);
        type(txt(4), quantity);
    }
    // The option is the position in cmbCha, from 0 for the goods number to 5 for the cost price.
    // It decides the field searched and also the order of the list.
    void searchBy(int option, const QString& text)
    {
        list("cmbCha")->setCurrentIndex(option);
        box("txtCha")->setText(text);
        click("cmdcha");
    }
    // Counts the rows of all goods together, so a test that expects a refusal can compare with 0.
    int sales() { return shop.scalar(QStringLiteral("select count(*) from xiaoshoujilu")).toInt(); }
    double stock(const QString& no)
    {
        return shop.scalar(QStringLiteral("select hNum from Huopin where hNo = ?"), {no}).toDouble();
    }
    // The store changes this figure together with hNum, so tests check the two as a pair: 7 units
    // at 12.5 must give 87.5.
    double value(const QString& no)
    {
        return shop.scalar(QStringLiteral("select jiecun from Huopin where hNo = ?"), {no}).toDouble();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared here. A slot with a _data partner runs once
// for each row the partner adds, so the two names must stay in step.
class tst_frmxiaoshou : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void openingState();
    void brokenListStillOpens();
    void deleteOnlyForAdministrators_data();
    void deleteOnlyForAdministrators();
    void menuOpensWindow();

    void lookupFillsFields_data();
    void lookupFillsFields();
    void enterInAnyBoxRereads_data();
    void enterInAnyBoxRereads();
    void enterWithoutNumber_data();
    void enterWithoutNumber();
    void unknownNumberClears();
    void dateEnterMovesToNumber();
    void tabFollowsReadingOrder();

    void calculation_data();
    void calculation();
    void calculationRefusals_data();
    void calculationRefusals();

    void storeWorkedExample();
    void storedFigures_data();
    void storedFigures();
    void storeRefusals_data();
    void storeRefusals();
    void calculationServesOneStore_data();
    void calculationServesOneStore();
    void goodsGoneBeforeStore();
    void anotherProgramBookedMeanwhile_data();
    void anotherProgramBookedMeanwhile();
    void failedWriteStoresNothing();
    void figureTooLargeStoresNothing();
    void textsStoredLiterally_data();
    void textsStoredLiterally();

    void clearKeepsResultsAndLists();
    void closeAsksNothing();

    void search_data();
    void search();
    void searchBoxEnter();
    void refreshRepeatsSearch();
    void pickTakesRowId_data();
    void pickTakesRowId();
    void pickOnEmptyListDoesNothing();
    void deleteRows_data();
    void deleteRows();
    void deleteRefusals_data();
    void deleteRefusals();
};

void tst_frmxiaoshou::initTestCase()
{
    // Qt Test calls initTestCase() once, ahead of the other tests. Those compare figures as text
    // with a decimal point, such as "22.5".
    PinTestLocale();
}

void tst_frmxiaoshou::openingState()
{
    // Taken before the window opens because midnight may pass during the test: the date shown may
    // then be this one or the one current at the check.
    const QDate before = QDate::currentDate();
    Sale s;
    // Inserted out of alphabetical order: the lists keep the table's order.
    s.shop.addListValues({"Z类", "A类"}, {"条", "件"});
    // Goods also go in out of order, but the goods list is expected sorted by number, unlike the
    // two drop-down lists.
    s.shop.addGoods("NZ002", 1, 1);
    s.shop.addGoods("AB001", 1, 1);
    s.shop.addGoods("NZ001", 1, 1);
    s.open();

    QCOMPARE(s.window().windowTitle(), QStringLiteral("销售计算"));
    const auto items = [&](const QString& name) {
        QStringList out;
        for (int i = 0; i < s.list(name)->count(); ++i)
            out << s.list(name)->itemText(i);
        return out;
    };
    QCOMPARE(items("cmbleibie"), (QStringList{"Z类", "A类"}));
    QCOMPARE(items("cmbdanwei"), (QStringList{"条", "件"}));
    // These positions are what searchBy() and the enum in search_data() count on, so a reordering
    // here changes the meaning of their numbers.
    QCOMPARE(items("cmbCha"),
             (QStringList{"按货品编号", "按货品类别", "按货品品牌", "按货品名称", "按货品规格", "按入库价"}));
    QCOMPARE(s.list("cmbCha")->currentIndex(), 0);
    QVERIFY(!s.list("cmbCha")->isEditable());
    for (const char* name : {"cmbleibie", "cmbdanwei"}) {
        // Category and unit accept text that is not in their lists; the search option just above
        // accepts only a choice from its list.
        QVERIFY(s.list(name)->isEditable());
        QCOMPARE(s.list(name)->currentText(), QString());
    }
    for (int i = 0; i < 6; ++i)
        QCOMPARE(s.text(txt(i)), QString());
    // The results are blank, not "0", until something has been calculated.
    QCOMPARE(s.labels(), (QStringList{"", "", ""}));
    const QDate shown = s.get<QDateEdit>("dt")->date();
    QVERIFY(shown == before || shown == QDate::currentDate());
    QCOMPARE(s.listed(), (QStringList{"AB001", "NZ001", "NZ002"}));
    // Row 0 is the header, so this reads the title of the row ID column.
    QCOMPARE(s.grid()->cellText(0, 0), QStringLiteral("HID"));
    QCOMPARE(s.shop.dialogs.shown.size(), 0);
}

void tst_frmxiaoshou::brokenListStillOpens()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    // The table has to go after the shop is built and before open(), so that reading the units
    // fails while the window is being filled.
    s.shop.db().exec(QStringLiteral("drop table danwei"));
    s.open();

    // One failed list gives one message, and the goods list is still read. The sale below shows
    // that the remaining functions work without the unit list.
    QCOMPARE(s.shop.dialogs.shown.size(), 1);
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY2(s.shop.dialogs.shown[0].text.contains("danwei"), qPrintable(s.shop.dialogs.shown[0].text));
    QCOMPARE(s.listed(), QStringList{"NZ001"});
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    s.click("cmdcun");
    // Only the last text is compared, since the message about the missing table is still first in
    // the record.
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("保存成功!"));
}

void tst_frmxiaoshou::deleteOnlyForAdministrators_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("operator") << false;
}

void tst_frmxiaoshou::deleteOnlyForAdministrators()
{
    QFETCH(bool, admin);
    Sale s(admin);
    s.open();
    // The administrator flag decides over cmddel alone of these two buttons; an operator can still
    // store sales.
    QCOMPARE(s.get<QPushButton>("cmddel")->isEnabled(), admin);
    QVERIFY(s.get<QPushButton>("cmdcun")->isEnabled());
}

void tst_frmxiaoshou::menuOpensWindow()
{
    // Uses an operator's session, so the menu entry must work without administrator rights. The
    // Sale only supplies the shop here: its own open() is not called, as the menu creates the
    // window.
    Sale s(false);
    s.shop.addGoods("NZ001", 1, 1);
    const OpenedWindow opened = OpenFromMenu(s.shop.ctx, MenuEntry::Sales);
    QCOMPARE(opened.name, QStringLiteral("frmxiaoshou"));
    QCOMPARE(opened.listed, 1);
}

void tst_frmxiaoshou::lookupFillsFields_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored") << "NZ003";
    QTest::newRow("other letter case") << "nz003";
    // Blanks around the number are dropped for the search, so this must find the same goods as
    // "NZ003".
    QTest::newRow("surrounding blanks") << "  NZ003 ";
}

void tst_frmxiaoshou::lookupFillsFields()
{
    QFETCH(QString, typed);
    Sale s;
    s.shop.addGoods("NZ003", 7, 72.5, QStringLiteral("针织开衫"));
    s.open();
    s.type(txt(0), typed);
    s.enter(txt(0));

    QCOMPARE(s.shop.dialogs.shown.size(), 0);
    QCOMPARE(s.text(txt(1)), QStringLiteral("针织开衫"));
    QCOMPARE(s.text(txt(2)), QStringLiteral("72.5"));
    // Category and unit are not passed to addGoods() above; these values are the ones it puts in
    // by itself.
    QCOMPARE(s.list("cmbleibie")->currentText(), QStringLiteral("男装"));
    QCOMPARE(s.list("cmbdanwei")->currentText(), QStringLiteral("件"));
    QCOMPARE(s.text(txt(5)), QStringLiteral("7"));
    // The sale price is not part of the catalogue's answer. It stays empty and receives the focus
    // as the next thing to type.
    QCOMPARE(s.text(txt(3)), QString());
    QCOMPARE(s.focused(), txt(3));
}

void tst_frmxiaoshou::enterInAnyBoxRereads_data()
{
    QTest::addColumn<int>("pressedIn");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("focus");

    // Six boxes with two rows each make twelve cases: the box in which Enter is pressed must make
    // no difference to what is read or where the focus goes.
    for (int i = 0; i < 6; ++i) {
        const QByteArray in = "in " + txt(i).toLatin1();
        QTest::newRow(in + ", both filled") << i << "20" << "3" << "cmdjisuan";
        QTest::newRow(in + ", price only") << i << "20" << "" << "txt(4)";
    }
    // A filled quantity leads to cmdjisuan even while the price is empty. Without a quantity, the
    // price decides: filled leads to txt(4), empty to txt(3).
    QTest::newRow("quantity only") << 4 << "" << "3" << "cmdjisuan";
    QTest::newRow("neither") << 5 << "" << "" << "txt(3)";
}

// The catalogue's values replace whatever was edited, and the focus moves on to what is missing.
void tst_frmxiaoshou::enterInAnyBoxRereads()
{
    QFETCH(int, pressedIn);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, focus);
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5, QStringLiteral("衬衫"));
    s.open();
    s.type(txt(0), "NZ001");
    s.enter(txt(0));
    // The first lookup has filled these boxes, so the edits that follow differ from the catalogue
    // and a second reading becomes visible.
    s.retype(txt(1), "edited");
    s.retype(txt(2), "99");
    s.retype(txt(5), "500");
    s.list("cmbdanwei")->setEditText("条");
    s.type(txt(3), price);
    s.type(txt(4), quantity);
    s.box(txt(pressedIn))->setFocus();
    s.enter(txt(pressedIn));

    QCOMPARE(s.shop.dialogs.shown.size(), 0);
    QCOMPARE(s.text(txt(1)), QStringLiteral("衬衫"));
    QCOMPARE(s.text(txt(2)), QStringLiteral("12.5"));
    QCOMPARE(s.text(txt(5)), QStringLiteral("10"));
    QCOMPARE(s.list("cmbdanwei")->currentText(), QStringLiteral("件"));
    // Price and quantity belong to the sale and not to the catalogue, so the second reading must
    // leave them as typed.
    QCOMPARE(s.text(txt(3)), price);
    QCOMPARE(s.text(txt(4)), quantity);
    QCOMPARE(s.focused(), focus);
}

void tst_frmxiaoshou::enterWithoutNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("focus");
    // With no number there is nothing to look up, and with neither price nor quantity the focus
    // ends on txt(1), the box where Enter was pressed.
    QTest::newRow("nothing filled") << "" << "" << "" << "txt(1)";
    // A number made of blanks counts as no number, so no message about an unknown number may
    // appear.
    QTest::newRow("number blanks") << "   " << "" << "" << "txt(1)";
    QTest::newRow("price filled") << "" << "20" << "" << "txt(4)";
    QTest::newRow("both filled") << "" << "20" << "3" << "cmdjisuan";
}

void tst_frmxiaoshou::enterWithoutNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QString, focus);
    Sale s;
    s.shop.addGoods("", 1, 1); // a lookup of the empty number would find this row
    s.open();
    // Set directly and without Enter, so that the only Enter in this test is the one pressed in
    // txt(1).
    s.box(txt(0))->setText(number);
    s.type(txt(3), price);
    s.type(txt(4), quantity);
    s.type(txt(1), "kept");
    s.enter(txt(1));

    QCOMPARE(s.shop.dialogs.shown.size(), 0);
    QCOMPARE(s.text(txt(1)), QStringLiteral("kept"));
    // The row with the empty number has a cost price of 1. Had it been looked up, this box would
    // show "1" and the name would no longer be "kept".
    QCOMPARE(s.text(txt(2)), QString());
    QCOMPARE(s.focused(), focus);
}

void tst_frmxiaoshou::unknownNumberClears()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    const QDate date(2023, 6, 1);
    s.get<QDateEdit>("dt")->setDate(date);
    s.retype(txt(0), "ZZ999");
    // Enter is pressed in the quantity box, yet the number looked up is the one in txt(0).
    s.enter(txt(4));

    QCOMPARE(s.shop.dialogs.texts(), QStringList{"查无此编号!"});
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    // Clearing covers the unknown number itself and also the price and quantity typed for the
    // sale.
    for (int i = 0; i < 6; ++i)
        QVERIFY2(s.text(txt(i)).isEmpty(), qPrintable(txt(i)));
    QCOMPARE(s.list("cmbleibie")->currentText(), QString());
    QCOMPARE(s.list("cmbdanwei")->currentText(), QString());
    // The results and the date are not part of the clearing, so the figures of the earlier
    // calculation stay on show.
    QCOMPARE(s.labels(), (QStringList{"7", "22.5", "87.5"}));
    QCOMPARE(s.get<QDateEdit>("dt")->date(), date);
}

void tst_frmxiaoshou::dateEnterMovesToNumber()
{
    Sale s;
    s.open();
    s.get("dt")->setFocus();
    s.enter("dt");
    QCOMPARE(s.focused(), txt(0));
}

void tst_frmxiaoshou::tabFollowsReadingOrder()
{
    Sale s;
    s.open();
    s.get(txt(0))->setFocus();
    QStringList visited;
    for (int i = 0; i < 8; ++i) {
        // Each Tab moves the focus, so the next key has to go to whichever widget holds it now and
        // not to a fixed one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << s.focused();
    }
    // Eight steps from txt(0). The two drop-down lists sit between the numbered boxes, so the
    // order of the numbers alone does not give the tab order.
    QCOMPARE(visited, (QStringList{"txt(1)", "cmbleibie", "txt(2)", "txt(3)", "txt(4)", "cmbdanwei",
                                   "txt(5)", "cmdjisuan"}));
}

void tst_frmxiaoshou::calculation_data()
{
    // A QVariant, not a double, so that one row can stand for goods whose stock is NULL.
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QStringList>("results");

    // 10 - 3 leaves 7, (20 - 12.5) * 3 earns 22.5, and the 7 left at 12.5 are worth 87.5.
    QTest::newRow("worked example") << QVariant(10.0) << "12.5" << "20" << "3" << QStringList{"7", "22.5", "87.5"};
    // Selling exactly the stock is allowed; the refusal starts above it.
    QTest::newRow("all the stock") << QVariant(10.0) << "12.5" << "20" << "10" << QStringList{"0", "75", "0"};
    // A loss is shown as a negative profit and not refused: (12.5 - 20) * 2 = -15, with 8 * 20 =
    // 160 left.
    QTest::newRow("below cost") << QVariant(10.0) << "20" << "12.5" << "2" << QStringList{"8", "-15", "160"};
    // In binary, 0.1 * 3 comes to 0.30000000000000004 and 0.1 * 7 to 0.7000000000000001. The
    // window must show the short forms.
    QTest::newRow("tenths") << QVariant(10.0) << "0.1" << "0.2" << "3" << QStringList{"7", "0.3", "0.7"};
    // An empty price calculates as 0, giving (0 - 12.5) * 3 = -37.5. The store is stricter and
    // refuses it.
    QTest::newRow("no sale price") << QVariant(10.0) << "12.5" << "" << "3" << QStringList{"7", "-37.5", "87.5"};
    QTest::newRow("no quantity") << QVariant(10.0) << "12.5" << "20" << "" << QStringList{"10", "0", "125"};
    // A negative quantity raises the stock: 10 + 2 = 12, worth 150, with (20 - 12.5) * -2 = -15 as
    // profit.
    QTest::newRow("negative quantity") << QVariant(10.0) << "12.5" << "20" << "-2"
                                       << QStringList{"12", "-15", "150"};
    // The calculation reads the number at the start of a text and ignores the rest. D works as an
    // exponent sign, so "2D1" is 20.
    QTest::newRow("leading numbers") << QVariant(10.0) << "12.5元" << "2D1" << " 3 件" << QStringList{"7", "22.5", "87.5"};
    // NULL stock counts as 0. The quantity has to be 0 here, since anything larger would exceed
    // the stock.
    QTest::newRow("no stock") << QVariant() << "12.5" << "20" << "0" << QStringList{"0", "0", "0"};
    QTest::newRow("fraction of stock") << QVariant(2.5) << "4" << "6" << "0.5" << QStringList{"2", "1", "8"};
}

void tst_frmxiaoshou::calculation()
{
    QFETCH(QVariant, stock);
    QFETCH(QString, cost);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QStringList, results);
    Sale s;
    // The catalogue's cost of 99 differs from every cost in the data, so the expected results can
    // only come from the cost price box. The direct insert also allows a NULL stock.
    s.shop.db().exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia) values ('NZ001', ?, 99)"), {stock});
    s.open();
    s.type(txt(0), "NZ001");
    s.enter(txt(0));
    // The boxes are set after the lookup, because another Enter would replace the cost price with
    // the catalogue's.
    s.box(txt(2))->setText(cost);
    s.box(txt(3))->setText(price);
    s.box(txt(4))->setText(quantity);
    s.box(txt(5))->setText("1000"); // shown only: the stock is read from the catalogue
    s.box(txt(1))->setFocus();
    s.click("cmdjisuan");

    QCOMPARE(s.shop.dialogs.texts(), QStringList());
    QCOMPARE(s.labels(), results);
    QCOMPARE(s.text(txt(2)), cost); // nothing re-read
}

void tst_frmxiaoshou::calculationRefusals_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no number") << "" << "3" << "请输入编号信息!" << "txt(0)";
    QTest::newRow("blank number") << "  " << "3" << "请输入编号信息!" << "txt(0)";
    QTest::newRow("unknown number") << "ZZ999" << "3" << "查无此编号!" << "txt(0)";
    // The limit is the stock of 10 itself, compared with fractions: 11 and 10.01 are both refused.
    QTest::newRow("one above the stock") << "NZ001" << "11" << "超过库存最大限额!" << "txt(4)";
    QTest::newRow("a fraction above") << "NZ001" << "10.01" << "超过库存最大限额!" << "txt(4)";
}

// A refused calculation changes no field and no result, and the earlier one stays usable.
void tst_frmxiaoshou::calculationRefusals()
{
    QFETCH(QString, number);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    s.retype(txt(0), number);
    s.retype(txt(4), quantity);
    // Moves the focus to a box that no row expects, so the focus checked below must have been set
    // by the refusal.
    s.box(txt(1))->setFocus();
    s.click("cmdjisuan");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(s.focused(), focus);
    // These figures belong to the first calculation, with quantity 3; the refused one must not
    // blank them.
    QCOMPARE(s.labels(), (QStringList{"7", "22.5", "87.5"}));
    // An unknown number stays in its box here, whereas Enter on an unknown number clears the
    // fields.
    QCOMPARE(s.text(txt(0)), number);
    QCOMPARE(s.text(txt(2)), QStringLiteral("12.5"));
}

void tst_frmxiaoshou::storeWorkedExample()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5, QStringLiteral("衬衫"));
    // A second article, to show below that the stock update touches the sold one alone.
    s.shop.addGoods("NZ002", 4, 30);
    s.open();
    // A fixed date in the past, so that the stored date can only have come from the date box.
    const QDate date(2024, 3, 5);
    s.get<QDateEdit>("dt")->setDate(date);
    s.fill(" nz001 ", "20", "3");
    s.click("cmdjisuan");
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{"保存成功!"});
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    const ResultSet sale = s.shop.db().query(QStringLiteral("select * from xiaoshoujilu"));
    QCOMPARE(sale.recordCount(), 1);
    QCOMPARE(sale.value(0, "xshijian").toDate(), date);
    // The number is stored without its blanks but in the letter case typed, not in that of the
    // catalogue's "NZ001". The box itself keeps the blanks.
    QCOMPARE(sale.value(0, "xNo").toString(), QStringLiteral("nz001"));
    QCOMPARE(sale.value(0, "xName").toString(), QStringLiteral("衬衫"));
    QCOMPARE(sale.value(0, "xLeibie").toString(), QStringLiteral("男装"));
    QCOMPARE(sale.value(0, "xDanwei").toString(), QStringLiteral("件"));
    QCOMPARE(exact(sale.value(0, "xNum").toDouble()), exact(3));
    QCOMPARE(exact(sale.value(0, "xRukujia").toDouble()), exact(12.5));
    QCOMPARE(exact(sale.value(0, "xXiaojia").toDouble()), exact(20));
    QCOMPARE(exact(sale.value(0, "xLirun").toDouble()), exact(22.5));
    QCOMPARE(exact(s.stock("NZ001")), exact(7));
    QCOMPARE(exact(s.value("NZ001")), exact(87.5));
    QCOMPARE(s.stock("NZ002"), 4.0);

    // The list is read again; quantity and stock go, everything else stays.
    QCOMPARE(s.grid()->cellText(1, 7), QStringLiteral("7"));
    QCOMPARE(s.text(txt(4)), QString());
    QCOMPARE(s.text(txt(5)), QString());
    QCOMPARE(s.text(txt(0)), QStringLiteral(" nz001 "));
    QCOMPARE(s.text(txt(3)), QStringLiteral("20"));
    QCOMPARE(s.labels(), (QStringList{"7", "22.5", "87.5"}));
    QCOMPARE(s.get<QDateEdit>("dt")->date(), date);

    // The quantity is empty by now, yet the message asks for a new calculation: that check comes
    // before the one for an empty quantity.
    s.click("cmdcun");
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("请计算后再存储!"));
    QCOMPARE(s.sales(), 1);
}

void tst_frmxiaoshou::storedFigures_data()
{
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QList<double>>("sale"); // xRukujia, xXiaojia, xNum, xLirun
    QTest::addColumn<QList<double>>("goods"); // hNum, jiecun

    QTest::newRow("all the stock") << "12.5" << "20" << "10" << QList<double>{12.5, 20, 10, 75}
                                   << QList<double>{0, 0};
    // The figures must reach the table as 0.3 and 0.7, not as 0.30000000000000004 and
    // 0.7000000000000001. The exact() comparison would notice the difference.
    QTest::newRow("tenths kept short") << "0.1" << "0.2" << "3" << QList<double>{0.1, 0.2, 3, 0.3}
                                       << QList<double>{7, 0.7};
    // The goods row gains what the sale takes away: 10 + 2 = 12 units, worth 12 * 12.5 = 150.
    QTest::newRow("negative quantity") << "12.5" << "20" << "-2" << QList<double>{12.5, 20, -2, -15}
                                       << QList<double>{12, 150};
    // Only the form of a number is checked, not its sign: (-1 - 12.5) * 2 = -27 is stored as
    // profit.
    QTest::newRow("negative price") << "12.5" << "-1" << "2" << QList<double>{12.5, -1, 2, -27}
                                    << QList<double>{8, 100};
    // Exponents with E and with D pass the store's number check too, and are stored as 12.5 and
    // 20.
    QTest::newRow("exponent forms") << "1.25E1" << "2D1" << "3" << QList<double>{12.5, 20, 3, 22.5}
                                    << QList<double>{7, 87.5};
    // Quantities need not be whole: 10 - 0.5 = 9.5 units remain, worth 9.5 * 4 = 38.
    QTest::newRow("fraction of a unit") << "4" << "6" << "0.5" << QList<double>{4, 6, 0.5, 1}
                                        << QList<double>{9.5, 38};
}

// What the store writes is what the calculation showed, each figure in its short form.
void tst_frmxiaoshou::storedFigures()
{
    QFETCH(QString, cost);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(QList<double>, sale);
    QFETCH(QList<double>, goods);
    Sale s;
    // The goods cost 12.5 here, while some rows type another cost. The expected stock value
    // follows the typed one.
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.type(txt(0), "NZ001");
    s.enter(txt(0));
    s.box(txt(2))->setText(cost);
    s.box(txt(3))->setText(price);
    s.box(txt(4))->setText(quantity);
    s.click("cmdjisuan");
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{"保存成功!"});
    // The fields are read by position in the loop below, so their order must match that of the
    // sale column in the data.
    const ResultSet row = s.shop.db().query(QStringLiteral("select xRukujia, xXiaojia, xNum, xLirun from xiaoshoujilu"));
    for (int f = 0; f < 4; ++f)
        QCOMPARE(exact(row.value(0, f).toDouble()), exact(sale[f]));
    QCOMPARE(exact(s.stock("NZ001")), exact(goods[0]));
    QCOMPARE(exact(s.value("NZ001")), exact(goods[1]));
}

void tst_frmxiaoshou::storeRefusals_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("cost");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("quantity");
    // Tells whether cmdjisuan is clicked before the store, which separates a missing calculation
    // from faults in the entries.
    QTest::addColumn<bool>("calculated");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The rows fix the order of the checks: the number comes first, then the calculation, and only
    // after these the entries themselves.
    QTest::newRow("no number") << "" << "12.5" << "20" << "3" << false << "无可存信息!" << "cmdcun";
    QTest::newRow("no number, calculated before") << "" << "12.5" << "20" << "3" << true << "无可存信息!"
                                                  << "cmdcun";
    QTest::newRow("not calculated") << "NZ001" << "12.5" << "20" << "3" << false << "请计算后再存储!" << "cmdcun";
    // The calculation takes an empty quantity as 0 and succeeds; the store does not accept that.
    QTest::newRow("no quantity") << "NZ001" << "12.5" << "20" << "" << true << "销售数量不能为空!" << "txt(4)";
    QTest::newRow("no sale price") << "NZ001" << "12.5" << "" << "3" << true << "销售单价不能为空!" << "txt(3)";
    // With both boxes empty, the quantity is reported first.
    QTest::newRow("quantity before price") << "NZ001" << "12.5" << "" << "" << true << "销售数量不能为空!"
                                           << "txt(4)";
    QTest::newRow("cost price word") << "NZ001" << "abc" << "20" << "3" << true << "成本单价必须是数字!" << "txt(2)";
    QTest::newRow("cost price empty") << "NZ001" << "" << "20" << "3" << true << "成本单价必须是数字!" << "txt(2)";
    // Calculation and store differ on purpose of use: "12.5元" calculates as 12.5, but the store
    // wants the whole text to be a number.
    QTest::newRow("cost price tail") << "NZ001" << "12.5元" << "20" << "3" << true << "成本单价必须是数字!"
                                     << "txt(2)";
    QTest::newRow("sale price two points") << "NZ001" << "12.5" << "2.0.1" << "3" << true << "销售单价必须是数字!"
                                           << "txt(3)";
    QTest::newRow("sale price lone point") << "NZ001" << "12.5" << "." << "3" << true << "销售单价必须是数字!"
                                           << "txt(3)";
    QTest::newRow("quantity with unit") << "NZ001" << "12.5" << "20" << "3件" << true << "销售数量必须是数字!"
                                        << "txt(4)";
    // Too large for a double, which ends near 1.8e308. The minus sign keeps the calculation from
    // refusing it as more than the stock, so the store's own check is reached.
    QTest::newRow("quantity too large") << "NZ001" << "12.5" << "20" << "-1e400" << true << "销售数量必须是数字!"
                                        << "txt(4)";
    // Three faulty entries give one message, for the cost price.
    QTest::newRow("cost before the others") << "NZ001" << "x" << "y" << "z" << true << "成本单价必须是数字!"
                                            << "txt(2)";
}

void tst_frmxiaoshou::storeRefusals()
{
    QFETCH(QString, number);
    QFETCH(QString, cost);
    QFETCH(QString, price);
    QFETCH(QString, quantity);
    QFETCH(bool, calculated);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    // The boxes are set without Enter, so no lookup replaces the cost price of the row.
    s.box(txt(0))->setText(number);
    s.box(txt(2))->setText(cost);
    s.box(txt(3))->setText(price);
    s.box(txt(4))->setText(quantity);
    if (calculated) {
        s.click("cmdjisuan");
        // The calculation may refuse by itself, as it does without a number. Its message is
        // dropped so that the store's message is the only one compared.
        s.shop.dialogs.shown.clear();
    }
    // The focus starts on a box that no row expects. Where a row names cmdcun, the focus stays on
    // the button just clicked.
    s.box(txt(1))->setFocus();
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(s.shop.dialogs.shown[0].buttons, MessageButtons::Ok);
    QCOMPARE(s.focused(), focus);
    QCOMPARE(s.sales(), 0);
    QCOMPARE(s.stock("NZ001"), 10.0);
    // 125 is the untouched value of the stock, 10 * 12.5.
    QCOMPARE(s.value("NZ001"), 125.0);
}

void tst_frmxiaoshou::calculationServesOneStore_data()
{
    // The number of the text box that is altered after the calculation.
    QTest::addColumn<int>("changed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("usable");
    // Texts set one after the other ("|"): a change voids the calculation even when undone.
    QTest::newRow("number") << 0 << "NZ002" << false;
    QTest::newRow("cost price") << 2 << "13" << false;
    QTest::newRow("sale price") << 3 << "21" << false;
    QTest::newRow("quantity") << 4 << "2" << false;
    // Two steps, "2" and then "3". The quantity ends as it was calculated, but the change in
    // between has already voided the calculation.
    QTest::newRow("quantity changed back") << 4 << "2|3" << false;
    // The part before the bar is empty, so the number is first cleared and then set to NZ001
    // again.
    QTest::newRow("cleared and typed again") << 0 << "|NZ001" << false;
    QTest::newRow("same text again") << 4 << "3" << true;
    // The entry is compared without its blanks, so " 3 " is still the 3 that was calculated.
    QTest::newRow("blanks around") << 4 << " 3 " << true;
    // Name and stock box do not enter into the figures, so changing them leaves the calculation
    // valid.
    QTest::newRow("name") << 1 << "other" << true;
    QTest::newRow("stock box") << 5 << "99" << true;
}

void tst_frmxiaoshou::calculationServesOneStore()
{
    QFETCH(int, changed);
    QFETCH(QString, text);
    QFETCH(bool, usable);
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    // Same stock and cost as NZ001, so a calculation for it would give the same figures. The
    // refusal must therefore come from the changed number.
    s.shop.addGoods("NZ002", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    // A text without a bar gives a single step, so the same loop serves every row.
    for (const QString& step : text.split(u'|'))
        s.box(txt(changed))->setText(step);
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.lastText(), usable ? QStringLiteral("保存成功!") : QStringLiteral("请计算后再存储!"));
    QCOMPARE(s.sales(), usable ? 1 : 0);
}

void tst_frmxiaoshou::goodsGoneBeforeStore()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    // Picking the row marks it for deletion and fills in the same number and cost price again,
    // which leaves the calculation valid.
    s.clickRow(1);
    s.click("cmddel");
    QCOMPARE(s.shop.scalar("select count(*) from Huopin").toInt(), 0);
    // Removes the question asked by the deletion, leaving room for the store's message alone.
    s.shop.dialogs.shown.clear();
    s.click("cmdcun");

    // The calculation still counts, otherwise its own message would appear. The store finds out by
    // reading the goods again.
    QCOMPARE(s.shop.dialogs.texts(), QStringList{"查无此编号!"});
    QCOMPARE(s.sales(), 0);
}

void tst_frmxiaoshou::anotherProgramBookedMeanwhile_data()
{
    QTest::addColumn<double>("stockThen");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("labels"); // shown after the store
    QTest::addColumn<double>("stored");      // hNum afterwards
    // 6 - 3 leaves 3, worth 37.5. The profit of 22.5 depends only on the prices and the quantity,
    // so it stays.
    QTest::newRow("sold some") << 6.0 << "保存成功!" << QStringList{"3", "22.5", "37.5"} << 3.0;
    QTest::newRow("bought some") << 15.0 << "保存成功!" << QStringList{"12", "22.5", "150"} << 12.0;
    // The limit holds for the stock at the time of the store too: selling the last 3 of 3 is
    // allowed.
    QTest::newRow("just enough left") << 3.0 << "保存成功!" << QStringList{"0", "22.5", "0"} << 0.0;
    // 2.5 is less than the 3 to be sold. The labels keep the figures of the calculation and the
    // goods row keeps 2.5.
    QTest::newRow("too little left") << 2.5 << "超过库存最大限额!" << QStringList{"7", "22.5", "87.5"} << 2.5;
}

// Another program on the same data file books on the goods between the calculation and the
// store: the store works from the stock as it is then, never from the one calculated.
void tst_frmxiaoshou::anotherProgramBookedMeanwhile()
{
    QFETCH(double, stockThen);
    QFETCH(QString, message);
    QFETCH(QStringList, labels);
    QFETCH(double, stored);
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    Database other = OpenShop(s.shop.ctx.settings, s.shop.ctx.folder); // the other program's connection
    // Both fields change together, so that the value is stock * 12.5 before the store as well. The
    // check below relies on this in the refused case, where 2.5 units must still be worth 31.25.
    other.exec(QStringLiteral("update Huopin set hNum = ?, jiecun = ? where hNo = 'NZ001'"),
               {stockThen, stockThen * 12.5});
    s.click("cmdcun");

    const bool booked = message == QStringLiteral("保存成功!");
    QCOMPARE(s.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(s.labels(), labels);
    QCOMPARE(exact(s.stock("NZ001")), exact(stored));
    QCOMPARE(exact(s.value("NZ001")), exact(stored * 12.5));
    QCOMPARE(s.sales(), booked ? 1 : 0);
    if (!booked)
        QCOMPARE(s.focused(), txt(4));
    // Either way the calculation is spent: the next store needs a new one.
    s.click("cmdcun");
    // A refusal for lack of stock uses up the calculation just as a success does, unlike a failed
    // write, which leaves it valid.
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("请计算后再存储!"));
    QCOMPARE(s.sales(), booked ? 1 : 0);
}

void tst_frmxiaoshou::failedWriteStoresNothing()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    // Only updates of Huopin are made to fail. A sale row found afterwards would have been kept
    // without its change of stock.
    s.shop.refuseWrites(QStringLiteral("Huopin"), QStringLiteral("UPDATE"));
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.shown.size(), 1);
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    // Errors from the database come without an icon, while refusals by the window carry the
    // exclamation mark.
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::None);
    QVERIFY2(s.shop.dialogs.shown[0].text.contains("boom"), qPrintable(s.shop.dialogs.shown[0].text));
    QCOMPARE(s.sales(), 0);
    QCOMPARE(s.stock("NZ001"), 10.0);
    QCOMPARE(s.value("NZ001"), 125.0);
    // The quantity is emptied only by a successful store, so a failed one can be repeated without
    // typing.
    QCOMPARE(s.text(txt(4)), QStringLiteral("3"));

    // Nothing was booked, so the calculation still serves, and no transaction was left open.
    s.shop.allowWrites(QStringLiteral("Huopin"));
    s.click("cmdcun");
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("保存成功!"));
    QCOMPARE(s.sales(), 1);
    // 10 - 3 = 7 shows that the quantity was taken off once, although the store was clicked twice.
    QCOMPARE(s.stock("NZ001"), 7.0);
}

// Figures beyond what a number holds are refused by the data file; the window stays usable.
void tst_frmxiaoshou::figureTooLargeStoresNothing()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    // A valid double, so it passes the number check that stops -1e400. The figures made from it do
    // not fit: seven units at 1e308 exceed the limit of about 1.8e308.
    s.retype(txt(2), "1e308");
    s.click("cmdjisuan");
    s.click("cmdcun");

    // One message for both clicks: the calculation raises none, and the failure appears at the
    // store.
    QCOMPARE(s.shop.dialogs.shown.size(), 1);
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QCOMPARE(s.sales(), 0);
    QCOMPARE(s.stock("NZ001"), 10.0);

    s.retype(txt(2), "12.5");
    s.click("cmdjisuan");
    s.click("cmdcun");
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("保存成功!"));
    QCOMPARE(s.sales(), 1);
}

void tst_frmxiaoshou::textsStoredLiterally_data()
{
    QTest::addColumn<QString>("text");
    // These texts contain characters that mean something in SQL. A quote would end a string, and %
    // and _ are wildcards in LIKE.
    QTest::newRow("apostrophe") << "O'Neil's";
    QTest::newRow("percent") << "100%";
    QTest::newRow("underscore") << "a_b";
    QTest::newRow("statement") << "x'); drop table Huopin; --";
    // Long enough to show a cut anywhere on the way, since the texts are compared in full.
    QTest::newRow("long") << QString(10000, QChar(u'长'));
}

void tst_frmxiaoshou::textsStoredLiterally()
{
    QFETCH(QString, text);
    Sale s;
    // The text is the goods number itself, so the lookup, the sale row and the stock update all
    // have to find or carry it unchanged.
    s.shop.addGoods(text, 10, 12.5);
    s.open();
    s.box(txt(0))->setText(text);
    s.enter(txt(0));
    // Replaces the name that the lookup has just filled in; category and unit follow in the same
    // way.
    s.box(txt(1))->setText(text);
    s.list("cmbleibie")->setEditText(text);
    s.list("cmbdanwei")->setEditText(text);
    s.type(txt(3), "20");
    s.type(txt(4), "3");
    s.click("cmdjisuan");
    s.click("cmdcun");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{"保存成功!"});
    const ResultSet sale = s.shop.db().query(QStringLiteral("select xNo, xName, xLeibie, xDanwei from xiaoshoujilu"));
    for (int f = 0; f < sale.fieldCount(); ++f)
        QCOMPARE(sale.value(0, f).toString(), text);
    QCOMPARE(s.stock(text), 7.0);
}

void tst_frmxiaoshou::clearKeepsResultsAndLists()
{
    Sale s;
    // One category, so the count below can tell an emptied selection from an emptied list.
    s.shop.addListValues({"男装"});
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    const QDate date(2023, 6, 1);
    s.get<QDateEdit>("dt")->setDate(date);
    s.click("cmdqingkong");

    for (int i = 0; i < 6; ++i)
        QVERIFY2(s.text(txt(i)).isEmpty(), qPrintable(txt(i)));
    QCOMPARE(s.list("cmbleibie")->currentText(), QString());
    QCOMPARE(s.list("cmbdanwei")->currentText(), QString());
    QCOMPARE(s.list("cmbleibie")->count(), 1);
    QCOMPARE(s.labels(), (QStringList{"7", "22.5", "87.5"}));
    QCOMPARE(s.get<QDateEdit>("dt")->date(), date);
    QCOMPARE(s.listed(), QStringList{"NZ001"});

    // Clearing changed the entries: the calculation no longer serves.
    s.fill("NZ001", "20", "3");
    // The entries equal those calculated before, but the clearing in between has voided the
    // calculation.
    s.click("cmdcun");
    QCOMPARE(s.shop.dialogs.lastText(), QStringLiteral("请计算后再存储!"));
}

void tst_frmxiaoshou::closeAsksNothing()
{
    Sale s;
    s.shop.addGoods("NZ001", 10, 12.5);
    s.open();
    s.fill("NZ001", "20", "3");
    s.click("cmdjisuan");
    // The calculated sale has not been stored. Closing drops it without a question and without
    // writing anything.
    s.click("cmdclose");
    QVERIFY(!s.window().isVisible());
    QCOMPARE(s.shop.dialogs.shown.size(), 0);
    QCOMPARE(s.sales(), 0);
}

void tst_frmxiaoshou::search_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    // Follows the order of the entries in cmbCha; the values are passed to searchBy() as
    // positions.
    enum { ByNo, ByCategory, ByBrand, ByName, ByGuige, ByPrice };
    QTest::newRow("number part") << int(ByNo) << "01" << QStringList{"A01", "B01"};
    QTest::newRow("category part, by category") << int(ByCategory) << "装" << QStringList{"A01", "B01", "C02"};
    QTest::newRow("brand") << int(ByBrand) << "北屿" << QStringList{"A01"};
    // Letter case is ignored: "POLO" finds "polo 衫".
    QTest::newRow("name, letter case") << int(ByName) << "POLO" << QStringList{"C02"};
    QTest::newRow("guige") << int(ByGuige) << "XL" << QStringList{"B01"};
    // The price is matched as text, so "12" is found in 12, 12.5 and 112. The order is numeric,
    // since as text 112 would come first.
    QTest::newRow("price text") << int(ByPrice) << "12" << QStringList{"A01", "C02", "B01"};
    QTest::newRow("blanks around") << int(ByNo) << "  A0 " << QStringList{"A01"};
    QTest::newRow("apostrophe") << int(ByName) << "o'n" << QStringList{"B01"};
    QTest::newRow("percent") << int(ByName) << "100%" << QStringList{"A01"};
    // The % stands for any run of characters, even an empty one, so the pattern fits the 衬衫 at the
    // end of A01's name.
    QTest::newRow("percent is a wildcard") << int(ByName) << "衬%衫" << QStringList{"A01"};
    // The _ stands for any one character, so it finds all four goods and not just D_9.
    QTest::newRow("underscore is a wildcard") << int(ByNo) << "_" << QStringList{"A01", "B01", "C02", "D_9"};
    // A backslash does not act as an escape character. No name contains one, so nothing is found.
    QTest::newRow("backslash is a plain character") << int(ByName) << "\\" << QStringList{};
    QTest::newRow("long text") << int(ByName) << QString(10000, QChar(u'长')) << QStringList{};
    QTest::newRow("nothing found") << int(ByNo) << "ZZ" << QStringList{};
}

void tst_frmxiaoshou::search()
{
    QFETCH(int, option);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Sale s;
    const auto add = [&](const char* no, const char* category, const char* name, const char* guige, const char* brand,
                         double price) {
        s.shop.db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hPinpai, hNum, hRukujia) "
                                        "values (?, ?, ?, ?, ?, 1, ?)"),
                         {QString::fromUtf8(no), QString::fromUtf8(category), QString::fromUtf8(name),
                          QString::fromUtf8(guige), QString::fromUtf8(brand), price});
    };
    // Inserted in neither number nor price order, so the order expected above has to come from the
    // search.
    add("C02", "童装", "polo 衫", "M", "跃岭", 12.5);
    add("A01", "女装", "100%纯棉衬衫", "S", "北屿", 12);
    add("B01", "男装", "O'Neil 外套", "XL", "溪禾", 112);
    add("D_9", "鞋", "运动鞋", "42", "行远", 80);
    s.open();
    s.type(txt(0), "kept");
    s.searchBy(option, text);

    QCOMPARE(s.shop.dialogs.shown.size(), 0);
    // An empty result is listed as one blank row, which reads as a single empty number.
    QCOMPARE(s.listed(), found.isEmpty() ? QStringList{""} : found);
    QCOMPARE(s.text(txt(0)), QStringLiteral("kept"));
}

void tst_frmxiaoshou::searchBoxEnter()
{
    Sale s;
    s.shop.addGoods("A01", 1, 1);
    s.shop.addGoods("B01", 1, 1);
    s.open();
    // A search text of blanks counts as none and lists all goods.
    s.box("txtCha")->setText("   ");
    s.get("txtCha")->setFocus();
    s.enter("txtCha");
    QCOMPARE(s.listed(), (QStringList{"A01", "B01"}));
    s.retype("txtCha", "B");
    s.enter("txtCha");
    QCOMPARE(s.listed(), QStringList{"B01"});
    QCOMPARE(s.shop.dialogs.shown.size(), 0);
}

void tst_frmxiaoshou::refreshRepeatsSearch()
{
    Sale s;
    s.shop.addGoods("A01", 1, 1);
    s.shop.addGoods("B01", 1, 1);
    s.open();
    s.searchBy(0, "B");
    // Inserted behind the window's back. The refresh must bring it in while the search for "B"
    // still keeps A01 out.
    s.shop.addGoods("B02", 1, 1);
    s.click("cmdrefresh");
    QCOMPARE(s.listed(), (QStringList{"B01", "B02"}));
}

void tst_frmxiaoshou::pickTakesRowId_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("number");
    // Listed by name the IDs run 3, 2, 1; by price 2, 3, 1.
    QTest::newRow("table order") << 0 << 1 << "A01";
    // Row 1 holds the goods with ID 3 here. Picking by position in the table would wrongly give
    // A01.
    QTest::newRow("by name, first") << 3 << 1 << "C03";
    QTest::newRow("by name, last") << 3 << 3 << "A01";
    QTest::newRow("by price") << 5 << 1 << "B02";
}

void tst_frmxiaoshou::pickTakesRowId()
{
    QFETCH(int, option);
    QFETCH(int, row);
    QFETCH(QString, number);
    Sale s;
    s.shop.db().exec(QStringLiteral(
        "insert into Huopin (hNo, hName, hLeibie, hDanwei, hNum, hRukujia) values "
        "('A01', 'c夹克', '外套', '件', 5, 300), ('B02', 'b衬衫', '上衣', '件', 7, 15), ('C03', 'a短裤', '下装', null, 9, 40)"));
    s.open();
    // The empty text finds everything, so the option changes only the order of the rows.
    s.searchBy(option, "");
    // Typed before the pick to show that picking goods leaves the price and quantity of the sale
    // alone.
    s.type(txt(3), "20");
    s.type(txt(4), "3");
    s.clickRow(row);

    const ResultSet goods = s.shop.db().query(QStringLiteral("select * from Huopin where hNo = ?"), {number});
    QCOMPARE(s.text(txt(0)), number);
    QCOMPARE(s.text(txt(1)), goods.text(0, "hName"));
    QCOMPARE(s.text(txt(2)), goods.text(0, "hRukujia"));
    QCOMPARE(s.text(txt(5)), goods.text(0, "hNum"));
    QCOMPARE(s.list("cmbleibie")->currentText(), goods.text(0, "hLeibie"));
    // C03 has no unit, so this also covers a NULL field in the picked row.
    QCOMPARE(s.list("cmbdanwei")->currentText(), goods.text(0, "hDanwei"));
    QCOMPARE(s.text(txt(3)), QStringLiteral("20"));
    QCOMPARE(s.text(txt(4)), QStringLiteral("3"));
    // A pick puts the focus on the sale price even though price and quantity are filled; Enter
    // would have gone on to cmdjisuan.
    QCOMPARE(s.focused(), txt(3));
    QCOMPARE(s.shop.dialogs.shown.size(), 0);
}

void tst_frmxiaoshou::pickOnEmptyListDoesNothing()
{
    Sale s;
    s.shop.addGoods("A01", 1, 1);
    s.open();
    s.searchBy(0, "ZZ");
    s.type(txt(1), "kept");
    // The list without results still shows one blank row, so there is a cell to click.
    s.clickRow(1);
    QCOMPARE(s.text(txt(0)), QString());
    QCOMPARE(s.text(txt(1)), QStringLiteral("kept"));
    QCOMPARE(s.shop.dialogs.shown.size(), 0);
}

void tst_frmxiaoshou::deleteRows_data()
{
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("the only one") << 1 << 1 << QStringList{""};
    QTest::newRow("one of several") << 3 << 2 << QStringList{"G1", "G3"};
    QTest::newRow("the last of several") << 3 << 3 << QStringList{"G1", "G2"};
}

void tst_frmxiaoshou::deleteRows()
{
    QFETCH(int, goods);
    QFETCH(int, row);
    QFETCH(QStringList, left);
    Sale s;
    for (int i = 1; i <= goods; ++i)
        s.shop.addGoods(QStringLiteral("G%1").arg(i), 1, 1);
    // A past sale of G1. Deleting goods must leave the sales records alone, which the count of 1
    // below checks.
    s.shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo) values ('2024-01-02', 'G1')"));
    s.open();
    s.type(txt(1), "kept");
    s.clickRow(row);
    // Read before the deletion, because afterwards another row may stand in this place.
    const QString gone = s.grid()->cellText(row, noColumn);
    s.click("cmddel");

    QCOMPARE(s.shop.dialogs.texts(), QStringList{"您确实要删除这条记录吗？"});
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(s.shop.dialogs.shown[0].icon, MessageIcon::Question);
    QCOMPARE(s.shop.dialogs.shown[0].buttons, MessageButtons::YesNo);
    QCOMPARE(s.listed(), left);
    QCOMPARE(s.shop.scalar("select count(*) from Huopin where hNo = ?", {gone}).toInt(), 0);
    QCOMPARE(s.shop.scalar("select count(*) from Huopin").toInt(), goods - 1);
    QCOMPARE(s.sales(), 1);
    QCOMPARE(s.text(txt(0)), gone); // the picked fields stay
}

void tst_frmxiaoshou::deleteRefusals_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("shown");
    // With nothing listed there is no question to answer, only a notice.
    QTest::newRow("nothing listed") << "ZZ" << QList<Answer>{} << QStringList{"没有可以删除的记录。"};
    // No row has been clicked in this test, yet the question is asked all the same.
    QTest::newRow("answered no") << "" << QList<Answer>{Answer::No} << QStringList{"您确实要删除这条记录吗？"};
}

void tst_frmxiaoshou::deleteRefusals()
{
    QFETCH(QString, search);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, shown);
    Sale s;
    s.shop.addGoods("A01", 1, 1);
    s.open();
    s.searchBy(0, search);
    // The answer has to be laid ready before the click, because the question is put and answered
    // while the click is handled.
    s.shop.dialogs.answers = answers;
    s.click("cmddel");

    QCOMPARE(s.shop.dialogs.texts(), shown);
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(s.shop.scalar("select count(*) from Huopin").toInt(), 1);
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(tst_frmxiaoshou)
#include "tst_frmxiaoshou.moc"
