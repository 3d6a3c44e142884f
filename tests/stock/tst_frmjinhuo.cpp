/*
 * Tests the goods receipt window from its opening state through lookup, key filtering and booking
 * to clearing and closing. Receipt opens the window over a fresh shop; a test then adds goods,
 * works the boxes by their object names and reads the result back from the dialogs, the widgets
 * and the tables. A booking writes a purchase and raises the stock of the goods, and the tests
 * treat the two as one step: after a refusal or failure neither may be left behind.
 */
#include "WindowDriver.h"
#include "frmjinhuo.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QStringList TextBoxes = {"txthNo", "txthName", "txthGuige", "txthNum", "txtRukujia", "txthRen", "txtbak"};
// Their lists come from the three arguments of addListValues, in this order.
const QStringList Combos = {"cmb(0)", "cmb(1)", "cmb(2)"};

// Doubles compared digit for digit: QCOMPARE's fuzzy compare would pass 0.30000000000000004 as 0.3.
QByteArray exact(double value)
{
    // 17 significant digits tell any two different doubles apart: the sum 0.1 + 0.2 gives
    // 0.30000000000000004, and 0.3 gives 0.29999999999999999.
    return QByteArray::number(value, 'g', 17);
}

// A fresh shop and an open receipt window over it.
struct Receipt : WindowDriver<frmjinhuo> {
    // The window opens before a test can touch the shop. Goods may be added later since they are
    // read at lookup, but the combo lists are filled on opening, so tests about these use
    // WindowDriver directly.
    Receipt() { open(); }

    // Text boxes are what the tests read most.
    template <class T = QLineEdit>
    T* get(const QString& name)
    {
        return WindowDriver::get<T>(name);
    }
    // Sends single key presses, which go through the box's key filter and add to the text already
    // there. setText on the box replaces the text and passes the filter by.
    void type(const QString& name, const QString& text) { QTest::keyClicks(get(name), text); }

    // Looks the goods up and fills what the booking needs; the price box is overwritten.
    void fill(const QString& no, const QString& quantity, const QString& price, const QString& person)
    {
        // The lookup has to come first, because it writes the catalogue price into the price box
        // and would replace a price typed earlier. The goods must exist: for an unknown number the
        // lookup shows a message and empties the boxes.
        type("txthNo", no);
        enter("txthNo");
        get("txtRukujia")->clear();
        type("txtRukujia", price);
        type("txthNum", quantity);
        type("txthRen", person);
    }

    int purchases()
    {
        return shop.db().query(QStringLiteral("select count(*) from jinhuojilu")).value(0, 0).toInt();
    }
    ResultSet goods(const QString& no)
    {
        return shop.db().query(QStringLiteral("select hNum, hRukujia, jiecun from Huopin where hNo = ?"), {no});
    }
};

} // namespace

class tst_frmjinhuo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void openingState();
    void listFailureStillOpens();

    void lookupFillsFields_data();
    void lookupFillsFields();
    void lookupShowsNullAsEmpty();
    void unknownNumberClears();
    void enterOnBlankDoesNothing_data();
    void enterOnBlankDoesNothing();
    void quantityEnterMovesToPerson();

    void quantityKeys_data();
    void quantityKeys();

    void booking_data();
    void booking();
    void refusals_data();
    void refusals();
    void unknownGoodsStoresNothing();
    void bookingTwiceAddsTwice();
    void failedWriteStoresNothing();
    void remarkGoesWithPurchase_data();
    void remarkGoesWithPurchase();

    void clearEmptiesFieldsOnly();
    void closeAsksNothing();
};

void tst_frmjinhuo::initTestCase()
{
    PinTestLocale();
}

void tst_frmjinhuo::openingState()
{
    // Read before the window opens, so that a run across midnight passes with either day.
    const QDate before = QDate::currentDate();
    WindowDriver<frmjinhuo> d;
    TestShop& shop = d.shop;
    // Inserted out of alphabetical order: the lists keep the table's order.
    shop.addListValues({"Z类", "A类", "M类"}, {"条", "件"}, {"北屿", "跃岭", "溪禾"});
    frmjinhuo& window = d.open();

    QCOMPARE(window.windowTitle(), QStringLiteral("进货单"));
    const QList<QStringList> lists = {{"Z类", "A类", "M类"}, {"条", "件"}, {"北屿", "跃岭", "溪禾"}};
    for (int i = 0; i < Combos.size(); ++i) {
        auto* box = window.findChild<QComboBox*>(Combos[i]);
        QVERIFY2(box, qPrintable(Combos[i]));
        QStringList items;
        for (int r = 0; r < box->count(); ++r)
            items << box->itemText(r);
        QCOMPARE(items, lists[i]);
        QVERIFY(box->isEditable());
        // No entry is chosen at first, although the lists are filled; otherwise the first category
        // could be booked unnoticed.
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QString());
    }
    for (const QString& name : TextBoxes) {
        auto* box = window.findChild<QLineEdit*>(name);
        QVERIFY2(box, qPrintable(name));
        QCOMPARE(box->text(), QString());
    }
    const QDate shown = window.findChild<QDateEdit*>("dt")->date();
    QVERIFY(shown == before || shown == QDate::currentDate());
    QCOMPARE(shop.dialogs.shown.size(), 0);
}

// The table behind the last combo is missing. The window must still open after one message naming
// that table, with the first list filled.
void tst_frmjinhuo::listFailureStillOpens()
{
    WindowDriver<frmjinhuo> d;
    TestShop& shop = d.shop;
    shop.addListValues({"男装"});
    shop.db().exec(QStringLiteral("drop table pinpai"));
    frmjinhuo& window = d.open();

    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY2(shop.dialogs.shown[0].text.contains("pinpai"), qPrintable(shop.dialogs.shown[0].text));
    QVERIFY(window.isVisible());
    QCOMPARE(window.findChild<QComboBox*>("cmb(0)")->count(), 1);
    QCOMPARE(window.findChild<QComboBox*>("cmb(2)")->currentText(), QString());
}

void tst_frmjinhuo::lookupFillsFields_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored") << "NZ003";
    QTest::newRow("other letter case") << "nz003";
    QTest::newRow("surrounding blanks") << "  NZ003 ";
}

void tst_frmjinhuo::lookupFillsFields()
{
    QFETCH(QString, typed);
    Receipt r;
    r.shop.addGoods("NZ003", 7, 72.5, QStringLiteral("针织开衫"));
    r.type("txthNo", typed);
    r.enter("txthNo");

    QCOMPARE(r.shop.dialogs.shown.size(), 0);
    QCOMPARE(r.get("txthName")->text(), QStringLiteral("针织开衫"));
    QCOMPARE(r.get<QComboBox>("cmb(0)")->currentText(), QStringLiteral("男装")); // not in the (empty) list
    QCOMPARE(r.get<QComboBox>("cmb(1)")->currentText(), QStringLiteral("件"));
    QCOMPARE(r.get("txthGuige")->text(), QStringLiteral("L"));
    QCOMPARE(r.get<QComboBox>("cmb(2)")->currentText(), QStringLiteral("北屿"));
    QCOMPARE(r.get("txtRukujia")->text(), QStringLiteral("72.5"));
    QCOMPARE(r.get("txtbak")->text(), QStringLiteral("有待添加中..."));
    // Filling in the 7 in stock would invite booking it as delivered.
    QCOMPARE(r.get("txthNum")->text(), QString()); // the stock is not a delivery quantity
    QCOMPARE(r.window().focusWidget(), r.get("txthNum"));
}

void tst_frmjinhuo::lookupShowsNullAsEmpty()
{
    Receipt r;
    r.shop.addGoods("NZ001", 5, 35);
    // This row has nothing but its number; the other columns stay null.
    r.shop.db().exec(QStringLiteral("insert into Huopin (hNo) values ('BARE')"));
    r.type("txthNo", "NZ001");
    // The first lookup fills the boxes, so the second has old text to remove. Without it, boxes
    // that a null value leaves untouched would pass as empty.
    r.enter("txthNo");
    r.get("txthNo")->setText("BARE");
    r.enter("txthNo");

    QCOMPARE(r.shop.dialogs.shown.size(), 0);
    for (const QString& name : QStringList{"txthName", "txthGuige", "txtRukujia", "txtbak"})
        QVERIFY2(r.get(name)->text().isEmpty(), qPrintable(name));
    for (const QString& name : Combos)
        QVERIFY2(r.get<QComboBox>(name)->currentText().isEmpty(), qPrintable(name));
}

// Fills boxes that a lookup doesn't normally touch as well, such as person and quantity, to show
// that an unknown number empties them too, and the number itself. The date alone is kept.
void tst_frmjinhuo::unknownNumberClears()
{
    Receipt r;
    r.get<QComboBox>("cmb(1)")->setEditText("件");
    r.type("txthName", "Cap");
    r.type("txthNum", "3");
    r.type("txthRen", "Wang");
    r.type("txtbak", "x");
    const QDate date(2023, 6, 1);
    r.get<QDateEdit>("dt")->setDate(date);
    r.type("txthNo", "ZZ999");
    r.enter("txthNo");

    QCOMPARE(r.shop.dialogs.shown.size(), 1);
    QCOMPARE(r.shop.dialogs.shown[0].text, QStringLiteral("查无此编号!"));
    QCOMPARE(r.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(r.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    for (const QString& name : TextBoxes)
        QVERIFY2(r.get(name)->text().isEmpty(), qPrintable(name));
    for (const QString& name : Combos)
        QVERIFY2(r.get<QComboBox>(name)->currentText().isEmpty(), qPrintable(name));
    QCOMPARE(r.get<QDateEdit>("dt")->date(), date);
}

void tst_frmjinhuo::enterOnBlankDoesNothing_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::newRow("number empty") << "txthNo" << "";
    QTest::newRow("number blanks") << "txthNo" << "   ";
    QTest::newRow("quantity empty") << "txthNum" << "";
    QTest::newRow("quantity blanks") << "txthNum" << "  ";
}

void tst_frmjinhuo::enterOnBlankDoesNothing()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    Receipt r;
    r.shop.addGoods("", 1, 1); // a lookup of the empty number would find this row
    r.type("txthName", "kept");
    // Set directly, because the quantity box would not let blanks be typed.
    r.get(box)->setText(text);
    r.get(box)->setFocus();
    r.enter(box);

    QCOMPARE(r.shop.dialogs.shown.size(), 0);
    QCOMPARE(r.get("txthName")->text(), QStringLiteral("kept"));
    QCOMPARE(r.get(box)->text(), text);
    // The focus must stay in the box, whereas Enter on a filled quantity moves on to the person.
    QCOMPARE(r.window().focusWidget(), r.get(box));
}

void tst_frmjinhuo::quantityEnterMovesToPerson()
{
    Receipt r;
    r.type("txthNum", "12");
    r.enter("txthNum");
    QCOMPARE(r.window().focusWidget(), r.get("txthRen"));
    QCOMPARE(r.get("txthNum")->text(), QStringLiteral("12"));

    // Tab follows the normal order of the boxes and goes to the price; the jump to the person
    // belongs to Enter alone.
    r.get("txthNum")->setFocus();
    QTest::keyClick(r.get("txthNum"), Qt::Key_Tab);
    QCOMPARE(r.window().focusWidget(), r.get("txtRukujia"));
}

// The quantity box takes digits and the point from the keyboard and drops other characters one by
// one, without refusing the rest of the text: a5Eb leaves 5, and 1,5 becomes 15. Editing keys must
// keep working.
void tst_frmjinhuo::quantityKeys_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");

    const auto typed = [](const QString& text) {
        QTestEventList keys;
        keys.addKeyClicks(text);
        return keys;
    };
    QTest::newRow("digits") << typed("0123456789") << "" << "0123456789";
    QTest::newRow("point") << typed("2.5") << "" << "2.5";
    QTest::newRow("letters") << typed("a5Eb") << "" << "5";
    QTest::newRow("minus") << typed("-3") << "" << "3";
    QTest::newRow("plus") << typed("+3") << "" << "3";
    QTest::newRow("comma") << typed("1,5") << "" << "15";
    QTest::newRow("space") << typed("4 2") << "" << "42";

    QTestEventList backspace = typed("123");
    backspace.addKeyClick(Qt::Key_Backspace);
    QTest::newRow("backspace") << backspace << "" << "12";

    // After 123 the cursor goes back two places to stand behind the 1, Delete removes the 2, and
    // Home and 9 put the 9 in front: 913.
    QTestEventList navigation = typed("123");
    navigation.addKeyClick(Qt::Key_Left);
    navigation.addKeyClick(Qt::Key_Left);
    navigation.addKeyClick(Qt::Key_Delete);
    navigation.addKeyClick(Qt::Key_Home);
    navigation.addKeyClicks("9");
    QTest::newRow("arrows, delete, home") << navigation << "" << "913";

    // Pasted text is not filtered, so a quantity such as 1x can reach the booking, which has to
    // check the number itself.
    QTestEventList paste;
    paste.addKeyClick(Qt::Key_V, Qt::ControlModifier);
    QTest::newRow("paste") << paste << "1x" << "1x";
}

void tst_frmjinhuo::quantityKeys()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    Receipt r;
    if (!clipboard.isEmpty())
        QGuiApplication::clipboard()->setText(clipboard);
    keys.simulate(r.get("txthNum"));
    QCOMPARE(r.get("txthNum")->text(), text);
}

// Stock and catalogue price before the booking, what is typed, then the purchase and the goods row
// expected after it. In the first row 10 + 5 = 15 pieces at the catalogue's 20 make 300; the 18
// typed goes into the purchase alone.
void tst_frmjinhuo::booking_data()
{
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<QVariant>("catalogue");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<double>("purchasePrice");
    QTest::addColumn<double>("purchaseQuantity");
    QTest::addColumn<double>("newStock");
    QTest::addColumn<double>("value");

    // The stock value always follows the catalogue price, never the price typed.
    QTest::newRow("whole") << QVariant(10.0) << QVariant(20.0) << "NZ001" << "5" << "18" << 18.0 << 5.0 << 15.0
                           << 300.0;
    QTest::newRow("fraction") << QVariant(10.0) << QVariant(20.0) << "NZ001" << "2.5" << "19.9" << 19.9 << 2.5
                              << 12.5 << 250.0;
    // Added as plain doubles, 0.1 + 0.2 would store 0.30000000000000004. The stock must be the
    // double nearest to 0.3, and the value must be worked out from that.
    QTest::newRow("tenths") << QVariant(0.1) << QVariant(20.0) << "NZ001" << "0.2" << "20" << 20.0 << 0.2 << 0.3
                            << 20 * 0.3;
    QTest::newRow("more tenths") << QVariant(1.1) << QVariant(3.0) << "NZ001" << "2.2" << "3" << 3.0 << 2.2 << 3.3
                                 << 3 * 3.3;
    // A null stock counts 0, so 4 pieces delivered make a stock of 4 and a value of 80.
    QTest::newRow("no stock yet") << QVariant() << QVariant(20.0) << "NZ001" << "4" << "20" << 20.0 << 4.0 << 4.0
                                  << 80.0;
    // Without a catalogue price the value is 0 and not null, and the price typed doesn't take its
    // place.
    QTest::newRow("no catalogue price") << QVariant(10.0) << QVariant() << "NZ001" << "5" << "20" << 20.0 << 5.0
                                        << 15.0 << 0.0;
    QTest::newRow("point forms") << QVariant(10.0) << QVariant(2.0) << "NZ001" << "5." << ".5" << 0.5 << 5.0
                                 << 15.0 << 30.0;
    // D is read as an exponent sign like E: 2D1 is 2 × 10 = 20. The price box, unlike the quantity
    // box, lets letters through.
    QTest::newRow("D exponent price") << QVariant(10.0) << QVariant(20.0) << "NZ001" << "5" << "2D1" << 20.0
                                      << 5.0 << 15.0 << 300.0;
    QTest::newRow("price with blanks") << QVariant(10.0) << QVariant(20.0) << "NZ001" << "5" << " 18 " << 18.0
                                       << 5.0 << 15.0 << 300.0;
    QTest::newRow("number in other case") << QVariant(10.0) << QVariant(20.0) << " nz001 " << "5" << "18" << 18.0
                                          << 5.0 << 15.0 << 300.0;
}

void tst_frmjinhuo::booking()
{
    QFETCH(QVariant, stock);
    QFETCH(QVariant, catalogue);
    QFETCH(QString, number);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(double, purchasePrice);
    QFETCH(double, purchaseQuantity);
    QFETCH(double, newStock);
    QFETCH(double, value);
    Receipt r;
    // Inserted directly so that stock and price can be null, and without jiecun, which therefore
    // must come from the booking.
    r.shop.db().exec(QStringLiteral("insert into Huopin (hNo, hNum, hRukujia) values ('NZ001', ?, ?)"),
                     {stock, catalogue});
    const QDate date(2024, 3, 5);
    r.get<QDateEdit>("dt")->setDate(date);
    r.fill(number, quantity, price, " Wang ");
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.texts(), QStringList{"添加记录成功!"});
    QCOMPARE(r.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    const ResultSet purchase = r.shop.db().query(QStringLiteral("select * from jinhuojilu"));
    QCOMPARE(purchase.recordCount(), 1);
    QCOMPARE(purchase.value(0, "jshijian").toDate(), date);
    // The purchase keeps the number as typed, apart from the blanks: nz001 is stored in small
    // letters although the goods row says NZ001.
    QCOMPARE(purchase.value(0, "jNo").toString(), number.trimmed());
    QCOMPARE(purchase.value(0, "jren").toString(), QStringLiteral("Wang"));
    // Compared as exact text, since a fuzzy comparison would hide a wrong last digit in the tenths
    // rows.
    QCOMPARE(exact(purchase.value(0, "jRukujia").toDouble()), exact(purchasePrice));
    QCOMPARE(exact(purchase.value(0, "jNum").toDouble()), exact(purchaseQuantity));

    const ResultSet goods = r.goods("NZ001");
    QCOMPARE(exact(goods.value(0, "hNum").toDouble()), exact(newStock));
    QCOMPARE(exact(goods.value(0, "jiecun").toDouble()), exact(value));
    // A delivery at another price must leave the catalogue price alone, and a null price must stay
    // null.
    QCOMPARE(goods.value(0, "hRukujia"), catalogue.isNull() ? QVariant() : catalogue);
    // The fields stay for the next delivery of the same goods.
    QCOMPARE(r.get("txthNum")->text(), quantity);
    // Blanks are cut from the stored name, not from the box.
    QCOMPARE(r.get("txthRen")->text(), QStringLiteral(" Wang "));
}

void tst_frmjinhuo::refusals_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QString noPerson = "进货人不能为空!";
    const QString noQuantity = "进货数量不能为空!";
    const QString badQuantity = "进货数量必须是数字!";
    const QString badPrice = "入库价必须是数字!";
    QTest::newRow("person empty") << "" << "5" << "20" << noPerson << "txthRen";
    QTest::newRow("person blanks") << "   " << "5" << "20" << noPerson << "txthRen";
    // Person, quantity and price are checked in this order, and the first fault ends the booking
    // with a single message. This row and the one with 1.2.3 and abc hold that order, as each has
    // more than one fault.
    QTest::newRow("person before quantity") << "" << "" << "" << noPerson << "txthRen";
    QTest::newRow("quantity empty") << "Wang" << "" << "20" << noQuantity << "txthNum";
    // Two points pass the key filter, which looks at single characters, so this is caught at
    // booking.
    QTest::newRow("quantity two points") << "Wang" << "1.2.3" << "20" << badQuantity << "txthNum";
    QTest::newRow("quantity lone point") << "Wang" << "." << "20" << badQuantity << "txthNum";
    QTest::newRow("quantity before price") << "Wang" << "1.2.3" << "abc" << badQuantity << "txthNum";
    QTest::newRow("price empty") << "Wang" << "5" << "" << badPrice << "txtRukujia";
    QTest::newRow("price word") << "Wang" << "5" << "abc" << badPrice << "txtRukujia";
    QTest::newRow("price with tail") << "Wang" << "5" << "12abc" << badPrice << "txtRukujia";
    // Beyond the range of a double, so it must be refused like a word and not stored as infinity.
    QTest::newRow("price too large") << "Wang" << "5" << "1e400" << badPrice << "txtRukujia";
}

void tst_frmjinhuo::refusals()
{
    QFETCH(QString, person);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    r.fill("NZ001", quantity, price, person);
    // Puts the focus in a box that no row expects, so the check below proves that the refusal
    // moved it.
    r.get("txthNo")->setFocus();
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(r.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(r.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(r.shop.dialogs.shown[0].buttons, MessageButtons::Ok);
    QCOMPARE(r.window().focusWidget(), r.get(focus));
    QCOMPARE(r.purchases(), 0);
    QCOMPARE(r.goods("NZ001").value(0, "hNum").toDouble(), 10.0);
}

void tst_frmjinhuo::unknownGoodsStoresNothing()
{
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    // Typed without Enter and without fill(), because a lookup would empty the boxes. The booking
    // thus has to find out by itself that the goods are unknown.
    r.type("txthNo", "NZ009");
    r.type("txthNum", "5");
    r.type("txtRukujia", "20");
    r.type("txthRen", "Wang");
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.texts(), QStringList{"货品信息里不包括此名称!请先填加货品信息。"});
    QCOMPARE(r.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(r.purchases(), 0);
    QCOMPARE(r.goods("NZ001").value(0, "hNum").toDouble(), 10.0);
}

// The fields stay filled after a booking, so a second click is a second delivery: 10 + 5 + 5 = 20
// pieces, worth 20 × 20 = 400.
void tst_frmjinhuo::bookingTwiceAddsTwice()
{
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    r.fill("NZ001", "5", "18", "Wang");
    r.click("cmdadd");
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.texts(), (QStringList{"添加记录成功!", "添加记录成功!"}));
    QCOMPARE(r.purchases(), 2);
    const ResultSet goods = r.goods("NZ001");
    QCOMPARE(goods.value(0, "hNum").toDouble(), 20.0);
    QCOMPARE(goods.value(0, "jiecun").toDouble(), 400.0);
}

void tst_frmjinhuo::failedWriteStoresNothing()
{
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    // Makes the change of the goods row fail while purchases can still be inserted. A purchase
    // left in the table would mean that the two writes are not undone together.
    r.shop.refuseWrites(QStringLiteral("Huopin"), QStringLiteral("UPDATE"));
    r.fill("NZ001", "5", "18", "Wang");
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.shown.size(), 1);
    QCOMPARE(r.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QCOMPARE(r.shop.dialogs.shown[0].icon, MessageIcon::None);
    // The engine's own words must reach the user.
    QVERIFY2(r.shop.dialogs.shown[0].text.contains("boom"), qPrintable(r.shop.dialogs.shown[0].text));
    QCOMPARE(r.purchases(), 0);
    QCOMPARE(r.goods("NZ001").value(0, "hNum").toDouble(), 10.0);
    // Still the 10 × 20 from before the booking.
    QCOMPARE(r.goods("NZ001").value(0, "jiecun").toDouble(), 200.0);

    // The failed booking left no transaction behind: the next one goes through.
    r.shop.allowWrites(QStringLiteral("Huopin"));
    r.click("cmdadd");
    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("添加记录成功!"));
    QCOMPARE(r.purchases(), 1);
    QCOMPARE(r.goods("NZ001").value(0, "hNum").toDouble(), 15.0);
}

void tst_frmjinhuo::remarkGoesWithPurchase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("remark");
    // An empty typed text means that the remark filled in by the lookup is left as it is.
    QTest::newRow("as filled") << "" << "有待添加中...";
    QTest::newRow("typed over") << "urgent" << "urgent";
    QTest::newRow("typed with blanks") << "  urgent  " << "urgent";
}

void tst_frmjinhuo::remarkGoesWithPurchase()
{
    QFETCH(QString, typed);
    QFETCH(QString, remark);
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    r.fill("NZ001", "5", "20", "Wang");
    if (!typed.isEmpty()) {
        // Typing adds to the text in the box, so the remark from the lookup has to go first.
        r.get("txtbak")->clear();
        r.type("txtbak", typed);
    }
    r.click("cmdadd");

    QCOMPARE(r.shop.dialogs.lastText(), QStringLiteral("添加记录成功!"));
    QCOMPARE(r.shop.db().query(QStringLiteral("select jBak from jinhuojilu")).value(0, 0).toString(), remark);
    // The remark typed belongs to this one purchase; the remark in the catalogue must not change
    // with it.
    QCOMPARE(r.shop.db().query(QStringLiteral("select hBak from Huopin")).value(0, 0).toString(),
             QStringLiteral("有待添加中..."));
}

void tst_frmjinhuo::clearEmptiesFieldsOnly()
{
    Receipt r;
    r.shop.addGoods("NZ001", 10, 20);
    r.fill("NZ001", "5", "20", "Wang");
    // The shop has no list values, so an entry is added here. Clearing must drop the choice but
    // keep the entry in the list, which the count of 1 checks.
    r.get<QComboBox>("cmb(0)")->addItem("listed");
    r.get<QComboBox>("cmb(0)")->setCurrentIndex(0);
    // A day in the past, so that a date set back to today would show.
    const QDate date(2023, 6, 1);
    r.get<QDateEdit>("dt")->setDate(date);
    r.click("cmdqing");

    for (const QString& name : TextBoxes)
        QVERIFY2(r.get(name)->text().isEmpty(), qPrintable(name));
    for (const QString& name : Combos)
        QVERIFY2(r.get<QComboBox>(name)->currentText().isEmpty(), qPrintable(name));
    QCOMPARE(r.get<QComboBox>("cmb(0)")->count(), 1);
    QCOMPARE(r.get<QDateEdit>("dt")->date(), date);
    QCOMPARE(r.shop.dialogs.shown.size(), 0);
}

void tst_frmjinhuo::closeAsksNothing()
{
    Receipt r;
    // Leaves an unbooked entry in the window, which must close all the same without a question.
    r.type("txthNum", "5");
    r.click("cmdclose");
    QVERIFY(!r.window().isVisible());
    QCOMPARE(r.shop.dialogs.shown.size(), 0);
}

QTEST_MAIN(tst_frmjinhuo)
#include "tst_frmjinhuo.moc"
