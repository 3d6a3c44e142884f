/*
 * Drives the goods entry window through its own controls against a test shop, and checks both what
 * the user sees and what lands in Huopin. Each test builds an Entry, whose constructor seeds the
 * shop and then opens the window; the test fills boxes, presses a button and reads back the
 * recorded dialogs, the focus and the table. Many cases are written as changes to one set of
 * acceptable goods, so the boxes a row names decide its result. The last test carries the added
 * goods on through search, purchase and sale.
 */
#include "GoodsQueries.h"
#include "PurchaseBooking.h"
#include "WindowDriver.h"
#include "frmaddhuo.h"
#include "frmxiaoshou.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// put() and shown() look a name up here to choose between the list and the text box accessor, so a
// combo left out would be handled as a line edit. The order counts too: openingState() pairs
// Combos[i] with lists[i].
const QStringList Combos = {"cmb(0)", "cmb(1)", "cmb(2)"};
const QStringList TextBoxes = {"txthNo", "txthGuige", "txthName", "txthNum", "txtRukujia", "txtbak"};
using Fields = QMap<QString, QString>;

// Every box filled with goods that pass the checks.
Fields valid()
{
    // The keys are control names, because fill() hands them to put(). The number has to differ
    // from the seeded OLD01, and 3 pieces at 12.5 give the stock value 37.5 that stores() expects
    // for unchanged goods.
    return {{"cmb(0)", "男装"}, {"txthNo", "NZ100"},  {"txthGuige", "XL"},   {"cmb(1)", "件"},
            {"txthName", "衬衫"}, {"cmb(2)", "北屿"}, {"txthNum", "3"}, {"txtRukujia", "12.5"},
            {"txtbak", "春款"}};
}

// Doubles compared digit for digit: QCOMPARE's fuzzy compare would hide a rounding slip.
QByteArray exact(const QVariant& value)
{
    // Seventeen significant digits give different texts for two different finite doubles: 0.1 * 3
    // prints as 0.30000000000000004 and 0.3 as 0.29999999999999999.
    return QByteArray::number(value.toDouble(), 'g', 17);
}

// A shop with its three lists and one goods, and the entry window over it.
struct Entry {
    WindowDriver<frmaddhuo> d;

    Entry()
    {
        // Seeding comes before open(), so the lists and the goods are there when the window
        // starts. OLD01 is the one row behind the counts below: goods() stays 1 until an add
        // succeeds.
        d.shop.addListValues({"女装", "男装"}, {"条", "件"}, {"溪禾", "北屿", "跃岭"});
        d.shop.addGoods("OLD01", 10, 20);
        d.open();
    }

    // Key clicks cannot type Chinese; the texts are put in as an input method would.
    void put(const QString& name, const QString& text)
    {
        // The focus moves first, as it would for a user. setText() and setEditText() send no key
        // events, so the key filter tested by priceKeys() plays no part in texts put in here.
        d.get(name)->setFocus();
        if (Combos.contains(name))
            d.list(name)->setEditText(text);
        else
            d.box(name)->setText(text);
    }
    void fill(const Fields& fields)
    {
        // QMap runs in key order, not in the order written: the three combos, txtRukujia, txtbak,
        // then the txth boxes. A full map therefore leaves the focus in txthNum.
        for (auto f = fields.begin(); f != fields.end(); ++f)
            put(f.key(), f.value());
    }
    QString shown(const QString& name)
    {
        // For an editable combo currentText() is the text in its edit field, so an entry that is
        // not in the list is read back as well.
        return Combos.contains(name) ? d.list(name)->currentText() : d.text(name);
    }
    int goods() { return d.shop.scalar("select count(*) from Huopin").toInt(); }
    ResultSet row(const QString& number)
    {
        // The number is bound, so a quote as in Tom's_100% needs no escaping, and = takes % and _
        // literally where LIKE would not.
        return d.shop.db().query(QStringLiteral("select * from Huopin where hNo = ?"), {number});
    }
};

} // namespace

class tst_frmaddhuo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingState();
    // Qt Test pairs the slots by name: enterOrder_data() fills the table and enterOrder() then
    // runs once for each row. Renaming one without the other leaves QFETCH with no data to fetch.
    void enterOrder_data();
    void enterOrder();
    void priceKeys_data();
    void priceKeys();
    void checkOrder_data();
    void checkOrder();
    void stores_data();
    void stores();
    void successClearsAndStaysOpen();
    void duplicateInTheWindow();
    void clearKeepsEntriesAndFocus();
    void closeAsksNothing();
    void failedWriteStoresNothing();
    void addedGoodsFoundAndBooked();
};

void tst_frmaddhuo::openingState()
{
    Entry e;
    QCOMPARE(e.d.window().windowTitle(), QStringLiteral("添加货品资料"));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(e.d.window().minimumSize(), e.d.window().maximumSize());
    QCOMPARE(e.d.get<QGroupBox>("Frame1")->title(), QStringLiteral("主要信息"));
    const QList<QStringList> lists = {{"女装", "男装"}, {"条", "件"}, {"溪禾", "北屿", "跃岭"}};
    for (int i = 0; i < Combos.size(); ++i) {
        QComboBox* box = e.d.list(Combos[i]);
        QStringList items;
        for (int r = 0; r < box->count(); ++r)
            items << box->itemText(r);
        QCOMPARE(items, lists[i]);
        QVERIFY(box->isEditable());
        // A QComboBox picks its first item by itself when it is filled, so an empty text here
        // means the window undid that choice and the user must make one.
        QCOMPARE(box->currentText(), QString());
    }
    for (const QString& name : TextBoxes)
        QCOMPARE(e.d.text(name), QString());
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdadd", "添加(&M)"}, {"cmdqing", "清空(&Q)"}, {"cmdclose", "关闭(&C)"}};
    for (const auto& b : buttons)
        QCOMPARE(e.d.get<QPushButton>(b.name)->text(), QString::fromUtf8(b.caption));
    QCOMPARE(e.d.shop.dialogs.shown.size(), 0);
}

void tst_frmaddhuo::enterOrder_data()
{
    // Read from top to bottom the rows form one chain, each "next" being the following row's
    // "box", from cmb(0) to txtbak. The remark box ends the chain and has no row.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("next");
    QTest::newRow("category") << "cmb(0)" << "txthNo";
    QTest::newRow("number") << "txthNo" << "txthGuige";
    QTest::newRow("specification") << "txthGuige" << "cmb(1)";
    QTest::newRow("unit") << "cmb(1)" << "txthName";
    QTest::newRow("name") << "txthName" << "cmb(2)";
    QTest::newRow("brand") << "cmb(2)" << "txthNum";
    QTest::newRow("quantity") << "txthNum" << "txtRukujia";
    QTest::newRow("price") << "txtRukujia" << "txtbak";
}

// Enter in a filled box moves on; in a box of blanks it does nothing. Neither adds.
void tst_frmaddhuo::enterOrder()
{
    QFETCH(QString, box);
    QFETCH(QString, next);
    Entry e;
    e.put(box, "  ");
    e.d.enter(box);
    QCOMPARE(e.d.focused(), box);

    // "5" is acceptable in a text box and a number box alike, so one value serves all rows. It
    // replaces the blanks put in before.
    e.put(box, "5");
    e.d.enter(box);
    QCOMPARE(e.d.focused(), next);
    QCOMPARE(e.shown(box), QStringLiteral("5"));
    QCOMPARE(e.goods(), 1);
    QCOMPARE(e.d.shop.dialogs.shown.size(), 0);
}

void tst_frmaddhuo::priceKeys_data()
{
    // The filter judges single keys: digits and the point pass, the rest is dropped. It does not
    // judge the number as a whole, so 1.2.3 can be typed and is refused later, on adding, as
    // checkOrder() shows.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("digits and point") << "12.5" << "12.5";
    QTest::newRow("letters dropped") << "a1b2c" << "12";
    QTest::newRow("sign, comma, blank dropped") << "-1,0 5" << "105";
    QTest::newRow("several points kept") << "1.2.3" << "1.2.3";
    QTest::newRow("exponent dropped") << "1E3" << "13";
}

void tst_frmaddhuo::priceKeys()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Entry e;
    e.d.type("txtRukujia", typed);
    QCOMPARE(e.d.text("txtRukujia"), kept);
    // Backspace arrives as a key press too, and a filter that let through digits and points alone
    // would swallow it. "12.5" must become "12.".
    e.d.key("txtRukujia", Qt::Key_Backspace);
    QCOMPARE(e.d.text("txtRukujia"), kept.chopped(1));
}

void tst_frmaddhuo::checkOrder_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The named boxes are set to an empty text rather than taken out of the map, so checkOrder()
    // also verifies that they are still empty afterwards. The default argument is evaluated anew
    // for each call, so no row sees another row's changes.
    const auto without = [](QStringList names, Fields f = valid()) {
        for (const QString& n : names)
            f[n] = QString();
        return f;
    };
    const auto with = [](Fields changes) {
        Fields f = valid();
        for (auto c = changes.begin(); c != changes.end(); ++c)
            f[c.key()] = c.value();
        return f;
    };
    QTest::newRow("everything empty") << Fields{} << "货品类别不能为空!" << "cmb(0)";
    QTest::newRow("category blanks") << with({{"cmb(0)", "   "}}) << "货品类别不能为空!" << "cmb(0)";
    QTest::newRow("only the category") << Fields{{"cmb(0)", "男装"}} << "货品编码不能为空!" << "txthNo";
    QTest::newRow("no number") << without({"txthNo"}) << "货品编码不能为空!" << "txthNo";
    QTest::newRow("no unit") << without({"cmb(1)"}) << "货品单位不能为空!" << "cmb(1)";
    QTest::newRow("no name") << without({"txthName"}) << "货品名称不能为空!" << "txthName";
    QTest::newRow("no brand") << without({"cmb(2)"}) << "货品品牌不能为空!" << "cmb(2)";
    QTest::newRow("no price") << without({"txtRukujia"}) << "入库价不能为空!" << "txtRukujia";
    // With both boxes empty the price is reported, although Enter passes through the quantity
    // first. For texts that are not numbers the order is the reverse: a bad quantity is reported
    // before a bad price.
    QTest::newRow("no price, no quantity") << without({"txtRukujia", "txthNum"}) << "入库价不能为空!" << "txtRukujia";
    QTest::newRow("no quantity") << without({"txthNum"}) << "货品数量不能为空!" << "txthNum";
    QTest::newRow("quantity blanks") << with({{"txthNum", "  "}}) << "货品数量不能为空!" << "txthNum";
    QTest::newRow("quantity letters") << with({{"txthNum", "abc"}}) << "货品数量必须是数字!" << "txthNum";
    // The whole text has to read as a number; a leading 3 is not enough.
    QTest::newRow("quantity, trailing text") << with({{"txthNum", "3件"}}) << "货品数量必须是数字!" << "txthNum";
    QTest::newRow("quantity, inner blank") << with({{"txthNum", "1 2"}}) << "货品数量必须是数字!" << "txthNum";
    // The form is that of a number, but a double ends near 1.8e308, so 1e999 overflows and is
    // refused like letters.
    QTest::newRow("quantity too large") << with({{"txthNum", "1e999"}}) << "货品数量必须是数字!" << "txthNum";
    QTest::newRow("price two points") << with({{"txtRukujia", "1.2.3"}}) << "入库价必须是数字!" << "txtRukujia";
    // A point needs a digit on at least one side: "." fails here, while ".5" and "2." are accepted
    // in stores().
    QTest::newRow("price lone point") << with({{"txtRukujia", "."}}) << "入库价必须是数字!" << "txtRukujia";
    QTest::newRow("bad quantity before bad price") << with({{"txthNum", "x"}, {"txtRukujia", "1..2"}})
                                                   << "货品数量必须是数字!" << "txthNum";
    QTest::newRow("no brand before bad quantity") << with({{"cmb(2)", ""}, {"txthNum", "x"}}) << "货品品牌不能为空!"
                                                  << "cmb(2)";
    QTest::newRow("bad price before duplicate") << with({{"txthNo", "OLD01"}, {"txtRukujia", "1.2.3"}})
                                                << "入库价必须是数字!" << "txtRukujia";
    QTest::newRow("duplicate last") << with({{"txthNo", "OLD01"}})
                                    << "已经存在编号[OLD01]的货物,如果您确实需要输入,请选择进货单。" << "txthNo";
    // The lookup ignores outer blanks and letter case, so " old01  " meets OLD01, but the message
    // repeats the text exactly as typed.
    QTest::newRow("duplicate as typed") << with({{"txthNo", " old01  "}})
                                        << "已经存在编号[ old01  ]的货物,如果您确实需要输入,请选择进货单。" << "txthNo";
}

// The first check that fails is the only one reported; nothing is stored and the boxes keep
// what was typed.
void tst_frmaddhuo::checkOrder()
{
    QFETCH(Fields, fields);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Entry e;
    e.fill(fields);
    e.d.click("cmdadd");

    // Comparing the whole list also proves that no second message followed the first.
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{message});
    const auto& shown = e.d.shop.dialogs.shown.first();
    // The duplicate message has its own title, made of the same two words in the other order; the
    // remaining checks share the second one.
    QCOMPARE(shown.title, message.startsWith(QStringLiteral("已经存在")) ? QStringLiteral("提示信息") : QStringLiteral("信息提示"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    QCOMPARE(e.d.focused(), focus);
    QCOMPARE(e.goods(), 1);
    // The loop covers the boxes the case filled. For "everything empty" the map has no entries, so
    // nothing is compared.
    for (auto f = fields.begin(); f != fields.end(); ++f)
        QCOMPARE(e.shown(f.key()), f.value());
}

void tst_frmaddhuo::stores_data()
{
    // "stored" names just the columns a case is about, and "number" is the key under which the row
    // must be found after trimming.
    QTest::addColumn<Fields>("changes");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QVariantMap>("stored");
    const QString longName(10000, QChar(u'长'));
    QTest::newRow("as typed") << Fields{} << "NZ100"
                              << QVariantMap{{"hLeibie", "男装"}, {"hName", "衬衫"}, {"hGuige", "XL"},
                                             {"hDanwei", "件"}, {"hPinpai", "北屿"}, {"hNum", 3.0},
                                             {"hRukujia", 12.5}, {"jiecun", 37.5}, {"hBak", "春款"}};
    // A remark of blanks is replaced by a standard text, while an empty specification, in the next
    // row, stays empty.
    QTest::newRow("empty remark") << Fields{{"txtbak", "  "}} << "NZ100"
                                  << QVariantMap{{"hBak", "有待添加中..."}};
    QTest::newRow("empty specification") << Fields{{"txthGuige", ""}} << "NZ100" << QVariantMap{{"hGuige", ""}};
    // Outer blanks go and inner ones stay, so "  NZ 7 " becomes "NZ 7". The stock value follows
    // the trimmed quantity: 4 * 12.5 = 50.
    QTest::newRow("blanks trimmed")
        << Fields{{"txthNo", "  NZ 7 "}, {"txthName", " 衬衫 "}, {"cmb(0)", " 童装"}, {"txthNum", " 4 "}}
        << "NZ 7" << QVariantMap{{"hName", "衬衫"}, {"hLeibie", "童装"}, {"hNum", 4.0}, {"jiecun", 50.0}};
    QTest::newRow("entry off the lists") << Fields{{"cmb(1)", "打"}, {"cmb(2)", "无名"}} << "NZ100"
                                         << QVariantMap{{"hDanwei", "打"}, {"hPinpai", "无名"}};
    // The expected value is multiplied out in doubles like the stored one; writing 0.3 would
    // differ in the last digit and fail under exact().
    QTest::newRow("fractions") << Fields{{"txthNum", "0.1"}, {"txtRukujia", "3"}} << "NZ100"
                               << QVariantMap{{"hNum", 0.1}, {"jiecun", 0.1 * 3}};
    // D counts as an exponent letter in the quantity: 1D3 is 1000, and at a price of 2 the stock
    // value is 2000.
    QTest::newRow("quantity with exponent") << Fields{{"txthNum", "1D3"}, {"txtRukujia", "2."}} << "NZ100"
                                            << QVariantMap{{"hNum", 1000.0}, {"hRukujia", 2.0}, {"jiecun", 2000.0}};
    // A negative quantity is accepted and gives a negative stock value: -2 * 0.5 = -1.
    QTest::newRow("price with leading point") << Fields{{"txtRukujia", ".5"}, {"txthNum", "-2"}} << "NZ100"
                                              << QVariantMap{{"hRukujia", 0.5}, {"hNum", -2.0}, {"jiecun", -1.0}};
    QTest::newRow("quote, wildcards, emoji")
        << Fields{{"txthNo", "Tom's_100%"}, {"txthName", "👕 O'Neil"}, {"txtbak", "50%_off"}} << "Tom's_100%"
        << QVariantMap{{"hName", "👕 O'Neil"}, {"hBak", "50%_off"}};
    QTest::newRow("10,000 characters") << Fields{{"txthName", longName}, {"txtbak", longName}} << "NZ100"
                                       << QVariantMap{{"hName", longName}, {"hBak", longName}};
}

// The stored row: every text trimmed, the numbers read as the purchase receipt reads them,
// the stock value from what the row holds.
void tst_frmaddhuo::stores()
{
    QFETCH(Fields, changes);
    QFETCH(QString, number);
    QFETCH(QVariantMap, stored);
    Entry e;
    Fields fields = valid();
    for (auto c = changes.begin(); c != changes.end(); ++c)
        fields[c.key()] = c.value();
    e.fill(fields);
    e.d.click("cmdadd");

    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"记录添加成功!"});
    const ResultSet rs = e.row(number);
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(0, "hNo").toString(), number);
    for (auto s = stored.begin(); s != stored.end(); ++s) {
        // The type of the expected value picks the comparison, so numbers in the table have to be
        // written as doubles: 3.0 goes through exact(), an int 3 would be compared as text.
        if (s.value().typeId() == QMetaType::Double)
            QCOMPARE(exact(rs.value(0, s.key())), exact(s.value()));
        else
            QCOMPARE(rs.value(0, s.key()).toString(), s.value().toString());
    }
}

void tst_frmaddhuo::successClearsAndStaysOpen()
{
    Entry e;
    e.fill(valid());
    e.d.click("cmdadd");

    const auto& shown = e.d.shop.dialogs.shown.first();
    QCOMPARE(shown.title, QStringLiteral("信息提示"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    for (const QString& name : Combos + TextBoxes)
        QCOMPARE(e.shown(name), QString());
    // Clearing empties the edit field, not the list behind it: the three brands can still be
    // chosen.
    QCOMPARE(e.d.list("cmb(2)")->count(), 3);
    QCOMPARE(e.d.focused(), QStringLiteral("cmb(0)"));
    QVERIFY(e.d.window().isVisible());

    // The next goods goes in the same way.
    Fields next = valid();
    // A new number is needed because NZ100 is now taken. The final count of 3 is OLD01, NZ100 and
    // NZ101.
    next["txthNo"] = "NZ101";
    e.fill(next);
    e.d.click("cmdadd");
    QCOMPARE(e.goods(), 3);
}

// The window repeats the number check itself, so a number added a moment before is refused.
void tst_frmaddhuo::duplicateInTheWindow()
{
    Entry e;
    e.fill(valid());
    e.d.click("cmdadd");
    Fields again = valid();
    again["txthNo"] = " nz100 ";
    e.fill(again);
    e.d.click("cmdadd");

    // The first dialog was the success message of the first add, so the refusal is read as the
    // last one.
    QCOMPARE(e.d.shop.dialogs.lastText(),
             QStringLiteral("已经存在编号[ nz100 ]的货物,如果您确实需要输入,请选择进货单。"));
    QCOMPARE(e.d.shop.dialogs.shown.last().title, QStringLiteral("提示信息"));
    QCOMPARE(e.d.focused(), QStringLiteral("txthNo"));
    QCOMPARE(e.goods(), 2);
}

void tst_frmaddhuo::clearKeepsEntriesAndFocus()
{
    Entry e;
    e.fill(valid());
    e.d.get("txthName")->setFocus();
    // As its access key presses it; a mouse click would give the button itself the focus.
    e.d.get<QPushButton>("cmdqing")->click();

    for (const QString& name : Combos + TextBoxes)
        QCOMPARE(e.shown(name), QString());
    QCOMPARE(e.d.list("cmb(0)")->count(), 2);
    QCOMPARE(e.d.list("cmb(1)")->count(), 2);
    QCOMPARE(e.d.list("cmb(2)")->count(), 3);
    QCOMPARE(e.d.focused(), QStringLiteral("txthName"));
    QCOMPARE(e.goods(), 1);
}

void tst_frmaddhuo::closeAsksNothing()
{
    Entry e;
    // All boxes are filled, so a question about unsaved entries would have its occasion here.
    e.fill(valid());
    e.d.click("cmdclose");
    QVERIFY(!e.d.window().isVisible());
    QCOMPARE(e.d.shop.dialogs.shown.size(), 0);
    QCOMPARE(e.goods(), 1);
}

// The engine's refusal is shown, nothing is half-written, the boxes stay for another try.
void tst_frmaddhuo::failedWriteStoresNothing()
{
    Entry e;
    // The refusal is set after Entry has stored OLD01 and covers inserts into Huopin, so the
    // window opens normally and only the add fails.
    e.d.shop.refuseWrites(QStringLiteral("Huopin"), QStringLiteral("INSERT"));
    e.fill(valid());
    e.d.click("cmdadd");

    QCOMPARE(e.d.shop.dialogs.shown.size(), 1);
    QCOMPARE(e.d.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY2(e.d.shop.dialogs.shown[0].text.contains("boom"), qPrintable(e.d.shop.dialogs.shown[0].text));
    QCOMPARE(e.goods(), 1);
    QCOMPARE(e.shown("txthNo"), QStringLiteral("NZ100"));

    e.d.shop.allowWrites(QStringLiteral("Huopin"));
    // The button is pressed again without refilling, so this success depends on the boxes having
    // kept their texts.
    e.d.click("cmdadd");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("记录添加成功!"));
    QCOMPARE(e.goods(), 2);
}

// New goods are at once goods like any other: the goods query finds them, the purchase
// receipt books stock onto them and the sales window sells them.
void tst_frmaddhuo::addedGoodsFoundAndBooked()
{
    Entry e;
    e.fill(valid());
    e.d.click("cmdadd");

    // Part of the number is enough for the search: NZ1 finds NZ100 and leaves OLD01 out. The
    // result columns go by their captions, not by the table's names.
    const ResultSet found = SearchGoods(e.d.shop.db(), QStringLiteral("hNo"), QStringLiteral("NZ1"));
    QCOMPARE(found.recordCount(), 1);
    QCOMPARE(found.text(0, QStringLiteral("货品名称")), QStringLiteral("衬衫"));
    QCOMPARE(found.text(0, QStringLiteral("备注")), QStringLiteral("春款"));

    // The delivery adds 5 pieces to the 3 in stock. The stock value becomes 8 * 12.5 = 100, so it
    // follows the price stored with the goods and not the 11 paid this time, which would give 37.5
    // + 55 = 92.5.
    const PurchaseEntry delivery{QDate(2026, 12, 1), "nz100", "王", "11", "5", ""};
    QCOMPARE(BookPurchase(e.d.shop.db(), delivery), BookingOutcome::Booked);
    const ResultSet rs = e.row("NZ100");
    QCOMPARE(exact(rs.value(0, "hNum")), exact(8.0));
    QCOMPARE(exact(rs.value(0, "jiecun")), exact(100.0));

    frmxiaoshou sales(e.d.shop.ctx);
    sales.show();
    const auto box = [&](int i) { return sales.findChild<QLineEdit*>(QStringLiteral("txt(%1)").arg(i)); };
    box(0)->setText(QStringLiteral("nz100"));
    // The steps follow a sale in order: the number confirmed with Enter, then price and quantity,
    // then calculate, then save.
    QTest::keyClick(box(0), Qt::Key_Return);
    box(3)->setText(QStringLiteral("20"));
    box(4)->setText(QStringLiteral("3"));
    QTest::mouseClick(sales.findChild<QPushButton*>("cmdjisuan"), Qt::LeftButton);
    QTest::mouseClick(sales.findChild<QPushButton*>("cmdcun"), Qt::LeftButton);
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("保存成功!"));
    // The profit is (20 - 12.5) * 3 = 22.5. The sale is looked up under the number as typed, in
    // small letters, while the stock comes off NZ100: 8 - 3 = 5 pieces, worth 62.5.
    QCOMPARE(e.d.shop.scalar("select xLirun from xiaoshoujilu where xNo = 'nz100'").toDouble(), 22.5);
    const ResultSet sold = e.row("NZ100");
    QCOMPARE(exact(sold.value(0, "hNum")), exact(5.0));
    QCOMPARE(exact(sold.value(0, "jiecun")), exact(62.5));
}

// The macro supplies main(). The class with Q_OBJECT stands in a .cpp file, so its moc output has
// to be included after it.
QTEST_MAIN(tst_frmaddhuo)
#include "tst_frmaddhuo.moc"
