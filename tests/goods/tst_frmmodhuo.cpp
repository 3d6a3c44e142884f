/*
 * Drives the goods editor window through its boxes and buttons against a small shop database, and
 * checks what it shows, asks and stores. Editor sets up the shop, then open() shows the window and
 * lets pending events run, so a test sees the boxes after the first find. Tests then type and
 * click, and compare the recorded dialogs, the box texts and the Huopin rows. The window keeps the
 * id of the goods last found and a save writes to that record, so many tests check the id beside
 * the texts.
 */
#include "Database.h"
#include "DisplayText.h"
#include "WindowDriver.h"
#include "frmmodhuo.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

namespace {

// Kept apart from the lists because the two kinds of box are read and set through different calls.
// The number box comes first, so mid(1) can leave it out.
const QStringList TextBoxes = {"txthNo", "txthName", "txthGuige", "txthNum", "txtRukujia", "txtbak"};
const QStringList Combos = {"cmb(0)", "cmb(1)", "cmb(2)"};
// Lists first, then text boxes, so index 3 is txthNo. Both parts must be defined above, as objects
// in one source file are initialised in the order they stand.
const QStringList NineBoxes = Combos + TextBoxes;
// Shows that neither a find nor a save cuts or rejects long text. The character takes 3 bytes in
// UTF-8, so this is 30,000 bytes in that encoding.
const QString longText = QString(10000, QChar(u'长'));

// Reads the choices apart from the edit field, so a test can tell an emptied field from an emptied
// list: after a clear, currentText() is empty while the entries are still returned here.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A shop of three goods and the editor opened on one of them as the upkeep list
// opens it.
struct Editor {
    WindowDriver<frmmodhuo> d;
    // Record ids returned by addGoods. They are needed because the window's id() is the ID column,
    // not the goods number.
    qint64 a01 = 0;
    qint64 b02 = 0;

    // The window is not opened here, so a test can still change or delete rows before it calls
    // open().
    Editor()
    {
        d.shop.addListValues({"男装", "女装"}, {"件"}, {"北屿", "跃岭", "溪禾"});
        // Number, quantity, price and name. Quantity times price, 10 × 12.5 = 125, is the jiecun
        // value that saveStores expects to stay.
        a01 = d.shop.addGoods("A01", 10, 12.5, QStringLiteral("纯棉T恤"));
        b02 = d.shop.addGoods("B02", 3, 99, QStringLiteral("外套"));
        // Only the number is given; nullsShowEmpty opens these goods to see how columns without a
        // value are shown.
        d.shop.db().exec(QStringLiteral("insert into Huopin (hNo) values ('BARE')"));
    }

    // Opens the editor on the goods number picked in the list (empty: the list's blank row).
    frmmodhuo& open(const QString& number = QStringLiteral("A01"))
    {
        frmmodhuo& window = d.open(number);
        // Without this a test could read the boxes before queued work, such as the window's first
        // find, has been done.
        settle();
        return window;
    }
    static void settle() { QCoreApplication::processEvents(); }

    void setText(const QString& name, const QString& text)
    {
        // setEditText accepts text that is not an entry of the list, which the tests need for
        // blanks and for new values such as 自创.
        if (Combos.contains(name))
            d.list(name)->setEditText(text);
        else
            d.box(name)->setText(text);
    }
    // For an editable list currentText() is the text in its edit field, so typed text counts as
    // well as a picked entry.
    QString shown(const QString& name)
    {
        return Combos.contains(name) ? d.list(name)->currentText() : d.text(name);
    }
    // Looks up by ID rather than by number, so the row is still found after a save has changed
    // hNo.
    ResultSet stored(qint64 id)
    {
        return d.shop.db().query(QStringLiteral("select * from Huopin where ID = ?"), {id});
    }
    // The whole catalogue as text, to prove nothing was written.
    QString catalogue()
    {
        // The fixed order makes two snapshots comparable as plain text.
        const ResultSet rs = d.shop.db().query(QStringLiteral("select * from Huopin order by ID"));
        // Each cell carries its type name, so a value rewritten with the same text but another
        // type, such as 10 as text instead of a number, still makes the snapshots differ.
        QStringList cells;
        for (int r = 0; r < rs.recordCount(); ++r)
            for (int c = 0; c < rs.fieldCount(); ++c)
                cells << displayText(rs.value(r, c)) + u'|' + QString::fromLatin1(rs.value(r, c).typeName());
        return cells.join(u';');
    }
};

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row. A new test must be declared here to be
// run.
class tst_frmmodhuo : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, ahead of the tests, so what it sets holds for all of them.
    void initTestCase() { PinTestLocale(); }

    void openingShowsPickedGoods();
    void openingOnGoodsGoneMeanwhile();
    void nullsShowEmpty();
    void find_data();
    void find();
    void findIsLiteral_data();
    void findIsLiteral();
    void findEnterKey_data();
    void findEnterKey();
    void notFoundKeepsId();

    void saveRefusals_data();
    void saveRefusals();
    void saveStores_data();
    void saveStores();
    void saveKeepsBoxesAndId();
    void declinedOverwriteWritesNothing();
    void saveWithoutGoodsRefused();
    void saveOfGoodsGone();
    void saveOfGoodsFoundLater();
    void engineRefusalShownNothingWritten();

    void clearKeepsFindBoxListsAndId();
    void closing_data();
    void closing();
};

// Opens B02 rather than the first goods, so a window that simply showed the first record would
// fail.
void tst_frmmodhuo::openingShowsPickedGoods()
{
    Editor e;
    frmmodhuo& w = e.open("B02");

    QCOMPARE(w.windowTitle(), QStringLiteral("修改货品资料详单"));
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(items(e.d.list("cmb(0)")), (QStringList{"男装", "女装"}));
    QCOMPARE(items(e.d.list("cmb(1)")), (QStringList{"件"}));
    QCOMPARE(items(e.d.list("cmb(2)")), (QStringList{"北屿", "跃岭", "溪禾"}));
    for (const QString& name : Combos)
        QVERIFY2(e.d.list(name)->isEditable(), qPrintable(name));
    QVERIFY(!e.d.list("cmbSelect")->isEditable());
    QCOMPARE(items(e.d.list("cmbSelect")), QStringList{"按货品编号"});
    QCOMPARE(e.d.list("cmbSelect")->currentIndex(), 0);
    QCOMPARE(e.d.get<QGroupBox>("Frame1")->title(), QStringLiteral("主要信息"));
    // The ampersand marks the shortcut letter and text() returns it too, so it belongs to the
    // expected caption: 查找(&F) answers to Alt+F.
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdCha", "查找(&F)"}, {"cmdsave", "保存(&S)"}, {"cmdqing", "清空(&Q)"}, {"cmdclose", "关闭(&C)"}};
    for (const auto& b : buttons)
        QCOMPARE(e.d.get<QPushButton>(b.name)->text(), QString::fromUtf8(b.caption));

    QCOMPARE(e.d.text("txtCha"), QStringLiteral("B02"));
    QCOMPARE(w.id(), QString::number(e.b02));
    // The id can also be read as a Qt property, which must agree with the accessor.
    QCOMPARE(w.property("Id").toString(), QString::number(e.b02));
    // In the order of NineBoxes: the three lists, then number, name, specification, quantity,
    // price and remark. Editor passes in neither the L nor the remark text.
    const QStringList values = {"男装", "件", "北屿", "B02", "外套", "L", "3", "99", "有待添加中..."};
    for (int i = 0; i < NineBoxes.size(); ++i)
        QCOMPARE(e.shown(NineBoxes[i]), values[i]);
    QVERIFY(e.d.shop.dialogs.shown.isEmpty());
}

void tst_frmmodhuo::openingOnGoodsGoneMeanwhile()
{
    Editor e;
    // Deleted before the window opens, so its first find misses.
    e.d.shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'B02'"));
    e.open(QStringLiteral("B02"));

    // Comparing the whole list also guards the next lines: QCOMPARE leaves the test on a mismatch,
    // so shown[0] is not reached when no dialog was recorded.
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"没有找到记录，请重新查找。"});
    QCOMPARE(e.d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(e.d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(e.d.text("txtCha"), QStringLiteral("B02"));
    for (const QString& name : NineBoxes)
        QVERIFY2(e.shown(name).isEmpty(), qPrintable(name));
    // No find has succeeded yet, so there is no earlier id to keep, unlike in notFoundKeepsId.
    QCOMPARE(e.d.window().id(), QString());
}

void tst_frmmodhuo::nullsShowEmpty()
{
    Editor e;
    e.open("BARE");
    QCOMPARE(e.shown("txthNo"), QStringLiteral("BARE"));
    // The three lists plus the text boxes after txthNo, eight in all. A null must give an empty
    // box, not a 0 or a word for null.
    for (const QString& name : NineBoxes.mid(0, 3) + TextBoxes.mid(1))
        QVERIFY2(e.shown(name).isEmpty(), qPrintable(name));
    QVERIFY(e.d.shop.dialogs.shown.isEmpty());
}

void tst_frmmodhuo::find_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("as stored") << "B02";
    QTest::newRow("other letter case") << "b02";
    QTest::newRow("surrounding blanks") << "  B02 ";
}

void tst_frmmodhuo::find()
{
    QFETCH(QString, typed);
    Editor e;
    // Starts on A01, so the id and the boxes have to change for the test to pass.
    frmmodhuo& w = e.open("A01");
    e.d.retype("txtCha", typed);
    e.d.click("cmdCha");
    QCOMPARE(w.id(), QString::number(e.b02));
    QCOMPARE(e.shown("txthNo"), QStringLiteral("B02"));
    QCOMPARE(e.shown("txthName"), QStringLiteral("外套"));
    // Trimming and letter case matter to the lookup alone; the find box keeps its text as typed,
    // blanks included.
    QCOMPARE(e.d.text("txtCha"), typed);
    QVERIFY(e.d.shop.dialogs.shown.isEmpty());
}

void tst_frmmodhuo::findIsLiteral_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // Mixes a quote, which would end an SQL string literal, the LIKE wildcards % and _, an emoji
    // that takes two UTF-16 units, and great length.
    const QString odd = QStringLiteral("O'1%_👕") + longText;
    QTest::newRow("apostrophe, wildcards, emoji, long") << odd << true;
    // Read as a LIKE pattern this would match the stored number, which begins with the same four
    // characters. Compared as plain text it is shorter and misses.
    QTest::newRow("percent is no wildcard") << "O'1%" << false;
    QTest::newRow("underscore is no wildcard") << QStringLiteral("O'1%%👕") + longText << false;
}

void tst_frmmodhuo::findIsLiteral()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);
    Editor e;
    // Must be the same text as odd in the data function, since the two are built separately.
    const qint64 odd = e.d.shop.addGoods(QStringLiteral("O'1%_👕") + longText, 1, 1);
    frmmodhuo& w = e.open("A01");
    e.d.box("txtCha")->setText(typed);
    e.d.click("cmdCha");
    // A miss leaves the id of A01 from the opening, although the boxes are emptied.
    QCOMPARE(w.id(), QString::number(found ? odd : e.a01));
    QCOMPARE(e.d.shop.dialogs.shown.size(), found ? 0 : 1);
    QCOMPARE(e.shown("txthNo"), found ? typed : QString());
}

void tst_frmmodhuo::findEnterKey_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");  // shown after Enter
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("number") << "b02" << "B02" << QStringList{};
    // With no text at all, Enter leaves A01 on show and raises no message. Three blanks do count
    // as a lookup: trimmed to an empty number, they match no goods and the boxes are emptied.
    QTest::newRow("empty box does nothing") << "" << "A01" << QStringList{};
    QTest::newRow("spaces alone find the empty number")
        << "   " << "" << QStringList{"没有找到记录，请重新查找。"};
}

void tst_frmmodhuo::findEnterKey()
{
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QFETCH(QStringList, messages);
    Editor e;
    e.open("A01");
    // The opening has put A01 into the box, so it is cleared before the typing.
    e.d.box("txtCha")->clear();
    e.d.type("txtCha", typed);
    e.d.enter("txtCha");
    QCOMPARE(e.shown("txthNo"), number);
    QCOMPARE(e.d.shop.dialogs.texts(), messages);
    QVERIFY(e.d.window().isVisible());
}

void tst_frmmodhuo::notFoundKeepsId()
{
    Editor e;
    frmmodhuo& w = e.open("A01");
    e.d.retype("txtCha", "Z99");
    e.d.click("cmdCha");
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"没有找到记录，请重新查找。"});
    for (const QString& name : NineBoxes)
        QVERIFY2(e.shown(name).isEmpty(), qPrintable(name));
    QCOMPARE(e.d.text("txtCha"), QStringLiteral("Z99"));
    // The id still names A01 though the boxes are empty. The save below is stopped by the empty
    // category, before it can write blanks over that record.
    QCOMPARE(w.id(), QString::number(e.a01));
    // The miss empties the edit field but not the list of choices.
    QCOMPARE(items(e.d.list("cmb(0)")).size(), 2);

    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("货品类别不能为空!"));
}

// Rows with two faults fix the order of the checks: category before number, empty price before
// empty quantity, a bad quantity before a bad price, and a bad price before the search for a
// number already taken.
void tst_frmmodhuo::saveRefusals_data()
{
    QTest::addColumn<QStringList>("changes"); // box, text, box, text, …
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("focus");

    const QString info = "信息提示";
    QTest::newRow("category and number empty") << QStringList{"cmb(0)", "", "txthNo", ""} << "货品类别不能为空!"
                                               << info << "cmb(0)";
    QTest::newRow("category blanks") << QStringList{"cmb(0)", "  "} << "货品类别不能为空!" << info << "cmb(0)";
    QTest::newRow("number blanks") << QStringList{"txthNo", "   "} << "货品编码不能为空!" << info << "txthNo";
    QTest::newRow("unit") << QStringList{"cmb(1)", ""} << "货品单位不能为空!" << info << "cmb(1)";
    QTest::newRow("name") << QStringList{"txthName", " "} << "货品名称不能为空!" << info << "txthName";
    QTest::newRow("brand") << QStringList{"cmb(2)", ""} << "货品品牌不能为空!" << info << "cmb(2)";
    QTest::newRow("price empty") << QStringList{"txtRukujia", ""} << "入库价不能为空!" << info << "txtRukujia";
    QTest::newRow("price empty before quantity empty")
        << QStringList{"txtRukujia", "", "txthNum", ""} << "入库价不能为空!" << info << "txtRukujia";
    QTest::newRow("quantity empty") << QStringList{"txthNum", ""} << "货品数量不能为空!" << info << "txthNum";
    QTest::newRow("quantity blanks") << QStringList{"txthNum", "  "} << "货品数量不能为空!" << info << "txthNum";
    QTest::newRow("quantity two points") << QStringList{"txthNum", "1.2.3"} << "货品数量必须是数字!" << info
                                         << "txthNum";
    QTest::newRow("quantity word") << QStringList{"txthNum", "abc"} << "货品数量必须是数字!" << info << "txthNum";
    QTest::newRow("quantity inner blank") << QStringList{"txthNum", "1 2"} << "货品数量必须是数字!" << info
                                          << "txthNum";
    QTest::newRow("quantity before price")
        << QStringList{"txthNum", "x", "txtRukujia", "y"} << "货品数量必须是数字!" << info << "txthNum";
    QTest::newRow("price two points") << QStringList{"txtRukujia", "1.2.3"} << "入库价必须是数字!" << info
                                      << "txtRukujia";
    // A point without a digit is no number, while .5 and 3. are accepted in saveStores.
    QTest::newRow("price lone point") << QStringList{"txtRukujia", "."} << "入库价必须是数字!" << info
                                      << "txtRukujia";
    // Well formed, but beyond the range of a double, which ends near 1.8e308, so it is refused
    // like a word.
    QTest::newRow("price too large") << QStringList{"txtRukujia", "1e400"} << "入库价必须是数字!" << info
                                     << "txtRukujia";
    QTest::newRow("number of other goods") << QStringList{"txthNo", "B02"} << "已经存在编号[B02]的货物,请重新输入。"
                                           << "提示信息" << "txthNo";
    // The comparison trims and ignores letter case, so this clashes with B02, while the message
    // quotes the text as typed.
    QTest::newRow("number of other goods, other case and blanks")
        << QStringList{"txthNo", " b02 "} << "已经存在编号[ b02 ]的货物,请重新输入。" << "提示信息" << "txthNo";
    QTest::newRow("bad price before number of other goods")
        << QStringList{"txthNo", "B02", "txtRukujia", "1.2.3"} << "入库价必须是数字!" << info << "txtRukujia";
}

void tst_frmmodhuo::saveRefusals()
{
    QFETCH(QStringList, changes);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, focus);
    Editor e;
    e.open("A01");
    const QString before = e.catalogue();
    // Entries go in pairs of box and text; testing i + 1 keeps the second index in range.
    for (int i = 0; i + 1 < changes.size(); i += 2)
        e.setText(changes[i], changes[i + 1]);
    // Puts the focus on a box that no row expects, so the later check proves that the refusal
    // moved it.
    e.d.box("txtCha")->setFocus();
    e.d.click("cmdsave");

    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{message}); // no overwrite question
    QCOMPARE(e.d.shop.dialogs.shown[0].title, title);
    QCOMPARE(e.d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(e.d.shop.dialogs.shown[0].buttons, MessageButtons::Ok);
    QCOMPARE(e.d.focused(), focus);
    QCOMPARE(e.catalogue(), before);
    // A refusal leaves the typed text in place for the user to correct.
    for (int i = 0; i + 1 < changes.size(); i += 2)
        QCOMPARE(e.shown(changes[i]), changes[i + 1]);
}

void tst_frmmodhuo::saveStores_data()
{
    QTest::addColumn<QStringList>("changes"); // box, text, …
    QTest::addColumn<QStringList>("stored");  // column, value as text, …

    // jiecun stays at the fixture's 10 × 12.5 = 125, although the quantity and price saved here
    // would give 12 × 20.5 = 246.
    QTest::newRow("every box") << QStringList{"cmb(0)", "女装", "txthNo", "A09", "txthGuige", "XL", "cmb(1)", "条",
                                              "txthName", "衬衫", "cmb(2)", "自创", "txthNum", "12", "txtRukujia",
                                              "20.5", "txtbak", "新款"}
                               << QStringList{"hLeibie", "女装", "hNo",     "A09",  "hGuige",   "XL",
                                              "hDanwei", "条",   "hName",   "衬衫", "hPinpai",  "自创",
                                              "hNum",    "12",   "hRukujia", "20.5", "hBak",     "新款",
                                              "jiecun",  "125"};
    QTest::newRow("blanks taken off") << QStringList{"cmb(0)", " 女装 ", "txthNo", "  A09", "txthName", "衬衫  ",
                                                     "txthNum", " 12 ", "txtRukujia", " 7 ", "txtbak", " x "}
                                      << QStringList{"hLeibie", "女装", "hNo", "A09", "hName", "衬衫", "hNum", "12",
                                                     "hRukujia", "7", "hBak", "x"};
    // A blank remark is stored as the placeholder text, whereas an empty specification, in the
    // next row, is stored empty.
    QTest::newRow("empty remark") << QStringList{"txtbak", "   "} << QStringList{"hBak", "有待添加中..."};
    QTest::newRow("empty specification") << QStringList{"txthGuige", ""} << QStringList{"hGuige", ""};
    // The search for a number already taken must leave out the record being saved, or a change of
    // case in its own number would be refused.
    QTest::newRow("own number in other case") << QStringList{"txthNo", "a01"} << QStringList{"hNo", "a01"};
    QTest::newRow("quantity changed, value kept")
        << QStringList{"txthNum", "12"} << QStringList{"hNum", "12", "jiecun", "125"};
    // D is read as an exponent mark like E, so 1D1 is 1 × 10 = 10. The digits on one side of the
    // point may be missing.
    QTest::newRow("number forms") << QStringList{"txthNum", "1D1", "txtRukujia", ".5"}
                                  << QStringList{"hNum", "10", "hRukujia", "0.5"};
    QTest::newRow("fraction and sign") << QStringList{"txthNum", "+2.5", "txtRukujia", "3."}
                                       << QStringList{"hNum", "2.5", "hRukujia", "3"};
    QTest::newRow("apostrophe, percent, underscore")
        << QStringList{"txthName", "Tom's 100%_x", "txthNo", "A'1"} << QStringList{"hName", "Tom's 100%_x", "hNo", "A'1"};
    QTest::newRow("emoji") << QStringList{"txthName", "T恤👕", "txtbak", "🙂"}
                           << QStringList{"hName", "T恤👕", "hBak", "🙂"};
    QTest::newRow("10,000 characters") << QStringList{"txthName", longText, "txtbak", longText, "txthNo", longText}
                                       << QStringList{"hName", longText, "hBak", longText, "hNo", longText};
}

void tst_frmmodhuo::saveStores()
{
    QFETCH(QStringList, changes);
    QFETCH(QStringList, stored);
    Editor e;
    e.open("A01");
    for (int i = 0; i + 1 < changes.size(); i += 2)
        e.setText(changes[i], changes[i + 1]);
    e.d.click("cmdsave");

    // No answer is queued and the save still goes through, so the question counts as accepted
    // unless a test sets another answer.
    QCOMPARE(e.d.shop.dialogs.texts(), (QStringList{"保存将覆盖原来的记录，您确实要保存吗？", "修改成功！"}));
    QCOMPARE(e.d.shop.dialogs.shown[0].title, QStringLiteral("警告"));
    QCOMPARE(e.d.shop.dialogs.shown[0].icon, MessageIcon::Question);
    QCOMPARE(e.d.shop.dialogs.shown[0].buttons, MessageButtons::YesNo);
    QCOMPARE(e.d.shop.dialogs.shown[1].title, QStringLiteral("提示信息"));
    QCOMPARE(e.d.shop.dialogs.shown[1].icon, MessageIcon::Exclamation);
    const ResultSet row = e.stored(e.a01);
    for (int i = 0; i + 1 < stored.size(); i += 2)
        QCOMPARE(row.text(0, stored[i]), stored[i + 1]);
    // The numbers must come back as doubles, not as the text typed into the boxes.
    QCOMPARE(row.value(0, "hNum").typeId(), QMetaType::Double);
    QCOMPARE(row.value(0, "hRukujia").typeId(), QMetaType::Double);
    // An update that reached more than the record with the window's id would show up here.
    QCOMPARE(e.stored(e.b02).text(0, "hName"), QStringLiteral("外套"));
}

void tst_frmmodhuo::saveKeepsBoxesAndId()
{
    Editor e;
    frmmodhuo& w = e.open("A01");
    e.setText("txthName", "  新名  ");
    e.setText("txtbak", "");
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("修改成功！"));
    // The stored name is trimmed and the empty remark replaced, but the boxes go on showing what
    // was typed.
    QCOMPARE(e.shown("txthName"), QStringLiteral("  新名  "));
    QCOMPARE(e.shown("txtbak"), QString());
    QCOMPARE(w.id(), QString::number(e.a01));
    QVERIFY(w.isVisible());

    // Saving again overwrites again.
    e.setText("txthName", "再改");
    e.d.click("cmdsave");
    QCOMPARE(e.stored(e.a01).text(0, "hName"), QStringLiteral("再改"));
}

void tst_frmmodhuo::declinedOverwriteWritesNothing()
{
    Editor e;
    e.open("A01");
    const QString before = e.catalogue();
    e.setText("txthName", "新名");
    // Queued before the click, because the question is answered while the save is running.
    e.d.shop.dialogs.answers = {Answer::No};
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"保存将覆盖原来的记录，您确实要保存吗？"});
    QCOMPARE(e.catalogue(), before);
    QCOMPARE(e.shown("txthName"), QStringLiteral("新名"));
}

void tst_frmmodhuo::saveWithoutGoodsRefused()
{
    Editor e;
    e.open(QString()); // the list's blank row
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"没有找到记录，请重新查找。"});
    const QString before = e.catalogue();
    // A 1 in each box passes the checks for empty boxes and for numbers, which leaves the missing
    // id as the reason for the refusal.
    for (const QString& name : NineBoxes)
        e.setText(name, "1");
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("请查找需要修改的记录。"));
    QCOMPARE(e.d.shop.dialogs.shown.last().title, QStringLiteral("提示信息"));
    // One message from the opening and one from the save, so the overwrite question was not asked.
    QCOMPARE(e.d.shop.dialogs.shown.size(), 2);
    QCOMPARE(e.catalogue(), before);
}

void tst_frmmodhuo::saveOfGoodsGone()
{
    Editor e;
    e.open("A01");
    // Deleted after the find, so the window still holds the id. The question is asked first and
    // the loss reported after it.
    e.d.shop.db().exec(QStringLiteral("delete from Huopin where ID = ?"), {e.a01});
    // Taken after the delete, so the later comparison shows that the save did not insert the goods
    // again.
    const QString before = e.catalogue();
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.texts(), (QStringList{"保存将覆盖原来的记录，您确实要保存吗？",
                                                    "数据库中这条记录已经不存在，无法修改，请重新查找。"}));
    QCOMPARE(e.d.shop.dialogs.shown[1].title, QStringLiteral("提示信息"));
    QCOMPARE(e.catalogue(), before);
    QCOMPARE(e.shown("txthNo"), QStringLiteral("A01"));
}

void tst_frmmodhuo::saveOfGoodsFoundLater()
{
    Editor e;
    frmmodhuo& w = e.open("A01");
    const ResultSet first = e.stored(e.a01);
    // A successful find moves the id to B02, and the save must follow that id rather than the
    // goods the window was opened on.
    e.d.retype("txtCha", "B02");
    e.d.enter("txtCha");
    QCOMPARE(w.id(), QString::number(e.b02));
    e.setText("txthName", "长外套");
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("修改成功！"));
    QCOMPARE(e.stored(e.b02).text(0, "hName"), QStringLiteral("长外套"));
    QCOMPARE(e.stored(e.a01).text(0, "hName"), first.text(0, "hName"));
}

void tst_frmmodhuo::engineRefusalShownNothingWritten()
{
    Editor e;
    e.open("A01");
    const QString before = e.catalogue();
    // The save passes the window's own checks and the question, then fails at the write itself.
    e.d.shop.refuseWrites(QStringLiteral("Huopin"), QStringLiteral("UPDATE"));
    e.setText("txthName", "新名");
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.shown.size(), 2);
    QCOMPARE(e.d.shop.dialogs.shown[1].title, QStringLiteral("Kestrova"));
    QCOMPARE(e.d.shop.dialogs.shown[1].icon, MessageIcon::None);
    QVERIFY2(e.d.shop.dialogs.shown[1].text.contains("boom"), qPrintable(e.d.shop.dialogs.shown[1].text));
    QCOMPARE(e.catalogue(), before);
    QVERIFY(e.d.window().isVisible());

    // The failed save must leave the window usable: the text still in the boxes is saved by a
    // second click, without typing it again.
    e.d.shop.allowWrites(QStringLiteral("Huopin"));
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.lastText(), QStringLiteral("修改成功！"));
    QCOMPARE(e.stored(e.a01).text(0, "hName"), QStringLiteral("新名"));
}

void tst_frmmodhuo::clearKeepsFindBoxListsAndId()
{
    Editor e;
    frmmodhuo& w = e.open("A01");
    // Picks an entry, so the clear has to undo a selection and not just typed text.
    e.d.list("cmb(0)")->setCurrentIndex(1);
    e.d.click("cmdqing");
    for (const QString& name : NineBoxes)
        QVERIFY2(e.shown(name).isEmpty(), qPrintable(name));
    QCOMPARE(e.d.text("txtCha"), QStringLiteral("A01"));
    QCOMPARE(items(e.d.list("cmb(0)")).size(), 2);
    QCOMPARE(w.id(), QString::number(e.a01));
    QVERIFY(e.d.shop.dialogs.shown.isEmpty());

    // The id survives the clear, so the empty category is what keeps this save from blanking A01.
    e.d.click("cmdsave");
    QCOMPARE(e.d.shop.dialogs.texts(), QStringList{"货品类别不能为空!"});
}

void tst_frmmodhuo::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("close box") << "box";
    QTest::newRow("escape key") << "escape";
}

void tst_frmmodhuo::closing()
{
    QFETCH(QString, how);
    Editor e;
    frmmodhuo& w = e.open("A01");
    // Leaves a change unsaved, to show that the three ways of closing drop it without a question.
    e.setText("txthName", "unsaved");
    if (how == u"button")
        e.d.click("cmdclose");
    else if (how == u"box")
        w.close();
    else
        e.d.key("txthName", Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(e.d.shop.dialogs.shown.isEmpty());
    QCOMPARE(e.stored(e.a01).text(0, "hName"), QStringLiteral("纯棉T恤"));
}

// Supplies main(). The include after it is needed because a class with Q_OBJECT is defined in a
// .cpp file, so its generated code has to be compiled in here.
QTEST_MAIN(tst_frmmodhuo)
#include "tst_frmmodhuo.moc"
