/*
 * Drives the goods list window against a small shop and checks searching, deleting and handing
 * goods to the editor. List adds five goods and opens the window; tests then search, pick a row
 * and press a button, and compare the grid, the recorded dialogs and the Huopin table. The grid
 * counts its header as row 0 and keeps one blank row when it has no goods to show. The editor is
 * modal and holds up the click that opens it, so a test hands its steps to whenEditorOpens before
 * clicking.
 */
#include "GridReaders.h"
#include "ModalWindows.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmmodhuo.h"
#include "frmxiugai.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace {

// Grid columns are counted from 0. Column 0 holds the record's ID, which is what the editor's id()
// is compared with.
constexpr int noColumn = 2;   // 货品编号
constexpr int nameColumn = 3; // 货品名称

// The values are positions in cmbCha, so their order must match the captions checked in
// openingState. It is not the grid's order: ByBrand comes before ByName here, while the grid shows
// the name first.
enum Option { ByNo, ByCategory, ByBrand, ByName, BySpec, ByPrice };

// The upkeep list over a small shop whose goods differ in every searched column.
struct List {
    WindowDriver<frmxiugai> d;

    // The values overlap, so one search text meets several goods: 装 is in three categories, 北 in
    // two brands and 12 in three prices.
    List()
    {
        add("A01", "男装", QStringLiteral("纯棉T恤"), "L", "北屿", 12);
        add("A02", "男士", QStringLiteral("100%纯棉衬衫"), "XL", "青岚衣舍", 112);
        add("B01", "女装", QStringLiteral("连衣裙_夏"), "M", "丹枫", 12.5);
        add("B02", "女士", QStringLiteral("Tom's 外套"), "S", "冬青", 21.3);
        // The null name is not found by a search on names, even one with empty text.
        add("C01", "童装", QVariant(), "120", "北冈", 35);
        d.open();
    }
    // The name is a QVariant so that it can be null. Unit, quantity and remark are fixed, and
    // jiecun is the quantity 2 times the price, so A01 at 12 gets 24.
    void add(const QString& no, const QString& category, const QVariant& name, const QString& spec,
             const QString& brand, double price)
    {
        // Values are bound rather than written into the statement, since a name such as Tom's 外套
        // holds a quote.
        d.shop.db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, "
                                        "hRukujia, hBak, jiecun) values (?, ?, ?, ?, '件', ?, 2, ?, '有待添加中...', ?)"),
                         {no, category, name, spec, brand, price, 2 * price});
    }

    ResultGrid* grid() { return d.get<ResultGrid>("Grid1"); }
    // Goods numbers from top to bottom as shown. The tests expect an empty list when the grid has
    // just its blank row.
    QStringList listed() { return RecordColumn(*grid(), noColumn); }
    // The header counts as a row, so the first goods are in row 1.
    int rowOf(const QString& no) { return GridRowOf(*grid(), noColumn, no); }
    void pick(const QString& no) { grid()->setCurrentRow(rowOf(no)); }
    QStringList row(int r) { return GridRowCells(*grid(), r); }
    // Counts the table, not the grid, so goods gone from view but still stored are noticed.
    int goods() { return d.shop.scalar(QStringLiteral("select count(*) from Huopin")).toInt(); }
};

// Finds a child by object name in an editor that the list opened itself, outside the reach of the
// test's WindowDriver. A missing child ends the program through qFatal, so callers can use the
// pointer without a check.
template <class T> T* in(frmmodhuo& editor, const char* name)
{
    T* child = editor.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("the editor has no %s", name);
    return child;
}

// Once the editor the list opens modally has shown its goods, runs act on it and closes
// it; the list's handler then goes on. Does nothing when no editor opens; an editor that
// shows no goods is closed and fails the test, rather than holding it open.
void whenEditorOpens(const std::function<void(frmmodhuo&)>& act)
{
    // act is copied because the callback runs later, after this function has returned. The tests'
    // own lambdas capture locals by reference, so those locals must live until the click has
    // returned.
    WhenModalOpens<frmmodhuo>([act](frmmodhuo& editor) {
        // Its find of the picked goods comes first.
        if (QTest::qWaitFor([&] { return !in<QLineEdit>(editor, "txtCha")->text().isEmpty(); }, 2000))
            act(editor);
        else
            QTest::qFail("the editor showed no goods", __FILE__, __LINE__);
        // Reached on both paths, because the modal editor has to close before the list's handler
        // can return.
        editor.close();
    });
}

} // namespace

// Each test builds its own List, so it can delete or rename goods without regard to the others.
class tst_frmxiugai : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingState();
    void nothingToActOn_data();
    void nothingToActOn();
    void search_data();
    void search();
    void enterKeys_data();
    void enterKeys();
    void allGoodsInNumberOrder();

    void deleteAmongSeveral();
    void deleteTheOnlyGoods();
    void declinedDeleteChangesNothing();
    void deleteKeepsRecords();

    void modifyOpensEditorOnPickedGoods();
    void modifyRefreshesOnlyThatRow();
    void refreshOfGoodsGone_data();
    void refreshOfGoodsGone();
    void doubleClick_data();
    void doubleClick();

    void engineFailureShownWindowUsable_data();
    void engineFailureShownWindowUsable();
    void closing_data();
    void closing();
};

void tst_frmxiugai::openingState()
{
    List l;
    frmxiugai& w = l.d.window();
    QCOMPARE(w.windowTitle(), QStringLiteral("货品资料修改"));
    QVERIFY(!(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QComboBox* column = l.d.list("cmbCha");
    QVERIFY(!column->isEditable());
    QStringList captions;
    for (int i = 0; i < column->count(); ++i)
        captions << column->itemText(i);
    // Option relies on this order, as its values are used as indexes into the list.
    QCOMPARE(captions, (QStringList{"按货品编号", "按货品类别", "按货品品牌", "按货品名称", "按货品规格", "按入库价"}));
    QCOMPARE(column->currentIndex(), 0);
    QCOMPARE(l.d.text("txtCha"), QString());
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdcha", "查找(&S)"}, {"cmdQuan", "全部记录(&A)"}, {"cmdModify", "修改(&M)"},
                   {"cmdDel", "删除(&D)"}, {"cmdClose", "关闭(&C)"}};
    for (const auto& b : buttons)
        QCOMPARE(l.d.get<QPushButton>(b.name)->text(), QString::fromUtf8(b.caption));
    QStringList frames;
    for (const QGroupBox* frame : w.findChildren<QGroupBox*>())
        frames << frame->title();
    QCOMPARE(frames, (QStringList{"搜索条件", "搜索结果"}));

    // The header plus one blank row: nothing is searched on opening.
    QCOMPARE(l.grid()->rows(), 2);
    QCOMPARE(l.row(0), (QStringList{"HID", "货品类别", "货品编号", "货品名称", "货品规格", "货品单位", "货品品牌",
                                    "货品数量", "入库价格", "备注"}));
    // The blank row has no ID in column 0.
    QCOMPARE(l.grid()->cellText(1, 0), QString());
    QVERIFY(l.d.shop.dialogs.shown.isEmpty());
}

void tst_frmxiugai::nothingToActOn_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("searched"); // an empty result shown, rather than the opening one
    QTest::newRow("delete on opening") << "cmdDel" << "没有可以删除的记录。" << "提示信息" << false;
    QTest::newRow("modify on opening") << "cmdModify" << "没有可以修改的记录!" << "信息提示" << false;
    QTest::newRow("delete after empty search") << "cmdDel" << "没有可以删除的记录。" << "提示信息" << true;
    QTest::newRow("modify after empty search") << "cmdModify" << "没有可以修改的记录!" << "信息提示" << true;
}

void tst_frmxiugai::nothingToActOn()
{
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(bool, searched);
    List l;
    // No goods number contains Z9, so this reaches the blank row by way of a search instead of the
    // opening.
    if (searched) {
        l.d.type("txtCha", "Z9");
        l.d.click("cmdcha");
    }
    bool editorOpened = false;
    // Has to be set up before the click, because an editor opened by mistake would otherwise hold
    // the test there.
    whenEditorOpens([&](frmmodhuo&) { editorOpened = true; });
    l.d.click(button);
    QCOMPARE(l.d.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(l.d.shop.dialogs.shown[0].title, title);
    QCOMPARE(l.d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(l.d.shop.dialogs.shown[0].buttons, MessageButtons::Ok);
    QVERIFY(!editorOpened);
    QCOMPARE(l.goods(), 5);
}

void tst_frmxiugai::search_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // in the searched column's order
    QTest::newRow("number, trimmed, letter case ignored") << int(ByNo) << "  a0 " << QStringList{"A01", "A02"};
    // Sorted by character code, not by ID: 女 is U+5973, 男 is U+7537 and 童 is U+7AE5, which gives
    // B01, A01, C01.
    QTest::newRow("category") << int(ByCategory) << "装" << QStringList{"B01", "A01", "C01"};
    QTest::newRow("brand in brand order") << int(ByBrand) << "北" << QStringList{"C01", "A01"};
    // The text may stand anywhere in the column, so L also finds XL.
    QTest::newRow("spec") << int(BySpec) << "L" << QStringList{"A01", "A02"};
    // Unlike the editor's find, this search lets wildcards work. Here % stands for 棉衬 in the name
    // of A02, while A01 has no 衫.
    QTest::newRow("percent is a wildcard") << int(ByName) << "纯%衫" << QStringList{"A02"};
    // The underscore stands for the single character 衣 in 连衣裙_夏.
    QTest::newRow("underscore is a wildcard") << int(ByName) << "连_裙" << QStringList{"B01"};
    QTest::newRow("apostrophe") << int(ByName) << "'" << QStringList{"B02"};
    // The text 12 is part of 12, 12.5 and 112. The order is by number; sorted as text, 112 would
    // come first.
    QTest::newRow("price as shown") << int(ByPrice) << "12" << QStringList{"A01", "B01", "A02"};
    // Empty text matches the names that are not null, so C01 is left out. By character code 100%
    // comes before Tom's, then 纯 and 连.
    QTest::newRow("empty text: every goods with a name") << int(ByName) << "" << QStringList{"A02", "B02", "A01", "B01"};
    QTest::newRow("10,000 characters") << int(ByName) << QString(10000, u'长') << QStringList{};
    QTest::newRow("emoji") << int(ByName) << "👕" << QStringList{};
}

void tst_frmxiugai::search()
{
    QFETCH(int, option);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    List l;
    l.d.list("cmbCha")->setCurrentIndex(option);
    l.d.box("txtCha")->setText(typed);
    l.d.click("cmdcha");
    QCOMPARE(l.listed(), found);
    // The header plus the goods, or plus one blank row when there are none: 3 found give 4 rows, 0
    // found give 2.
    QCOMPARE(l.grid()->rows(), std::max(int(found.size()), 1) + 1);
    QVERIFY2(l.d.shop.dialogs.shown.isEmpty(), qPrintable(l.d.shop.dialogs.lastText()));
}

void tst_frmxiugai::enterKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("text") << " b0 " << QStringList{"B01", "B02"};
    QTest::newRow("empty box searches too") << "" << QStringList{"A01", "A02", "B01", "B02", "C01"};
    QTest::newRow("blanks search as empty") << "   " << QStringList{"A01", "A02", "B01", "B02", "C01"};
}

void tst_frmxiugai::enterKeys()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    List l;
    l.d.box("txtCha")->setText(typed);
    l.d.list("cmbCha")->setFocus();
    l.d.enter("cmbCha");
    // The first Enter just moves on to the text box; nothing is listed until the second one.
    QCOMPARE(l.d.focused(), QStringLiteral("txtCha"));
    QCOMPARE(l.listed(), QStringList());
    l.d.enter("txtCha");
    // cmbCha still stands at its first entry, so the text is looked up among the goods numbers.
    QCOMPARE(l.listed(), found);
    QVERIFY(l.d.shop.dialogs.shown.isEmpty());
}

void tst_frmxiugai::allGoodsInNumberOrder()
{
    List l;
    // Added last, yet it must be listed first, because 0 sorts before A. An order by insertion
    // would put it at the end.
    l.add("0A", "x", QStringLiteral("n"), "s", "b", 1);
    l.d.click("cmdQuan");
    QCOMPARE(l.listed(), (QStringList{"0A", "A01", "A02", "B01", "B02", "C01"}));
    // Leaves out column 0, since the ID is given by the database.
    QCOMPARE(l.row(l.rowOf("A01")).mid(1),
             (QStringList{"男装", "A01", "纯棉T恤", "L", "件", "北屿", "2", "12", "有待添加中..."}));
}

void tst_frmxiugai::deleteAmongSeveral()
{
    List l;
    l.d.click("cmdQuan");
    l.pick("B01");
    l.d.click("cmdDel");
    QCOMPARE(l.d.shop.dialogs.texts(), QStringList{"您确实要删除这条记录吗？"});
    QCOMPARE(l.d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(l.d.shop.dialogs.shown[0].icon, MessageIcon::Question);
    QCOMPARE(l.d.shop.dialogs.shown[0].buttons, MessageButtons::YesNo);
    // The row leaves the grid without a new search being asked for, and the others keep their
    // order.
    QCOMPARE(l.listed(), (QStringList{"A01", "A02", "B02", "C01"}));
    QCOMPARE(l.goods(), 4);
    QCOMPARE(l.d.shop.scalar(QStringLiteral("select count(*) from Huopin where hNo = 'B01'")).toInt(), 0);
}

void tst_frmxiugai::deleteTheOnlyGoods()
{
    List l;
    l.d.type("txtCha", "C01");
    l.d.click("cmdcha");
    // No row is picked here, so the delete acts on the row that the search left current.
    l.d.click("cmdDel");
    QCOMPARE(l.grid()->rows(), 2);
    QCOMPARE(l.grid()->cellText(0, noColumn), QStringLiteral("货品编号"));
    QCOMPARE(l.grid()->cellText(1, 0), QString());
    QCOMPARE(l.goods(), 4);
    // The blank row must not pass for goods, so this click gets the refusal and no second
    // question.
    l.d.click("cmdDel");
    QCOMPARE(l.d.shop.dialogs.texts(), (QStringList{"您确实要删除这条记录吗？", "没有可以删除的记录。"}));
}

void tst_frmxiugai::declinedDeleteChangesNothing()
{
    List l;
    l.d.click("cmdQuan");
    l.pick("A02");
    // Answers the question raised by the click below. Grid and table are both checked afterwards,
    // since either could lose the row alone.
    l.d.shop.dialogs.answers = {Answer::No};
    l.d.click("cmdDel");
    QCOMPARE(l.listed().size(), 5);
    QCOMPARE(l.goods(), 5);
}

void tst_frmxiugai::deleteKeepsRecords()
{
    List l;
    // This row and the next name A01 in jNo and xNo, so a delete that followed the number into
    // these tables would lose them.
    l.d.shop.db().exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum) "
                                      "values ('2024-03-05', 'A01', 'Wang', 10, 5)"));
    l.d.shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xNum, xRukujia, xXiaojia, "
                                      "xLirun) values ('2024-03-06', 'A01', '纯棉T恤', 1, 12, 20, 8)"));
    l.d.click("cmdQuan");
    l.pick("A01");
    l.d.click("cmdDel");
    QCOMPARE(l.d.shop.scalar(QStringLiteral("select count(*) from jinhuojilu where jNo = 'A01'")).toInt(), 1);
    QCOMPARE(l.d.shop.scalar(QStringLiteral("select count(*) from xiaoshoujilu where xNo = 'A01'")).toInt(), 1);
}

void tst_frmxiugai::modifyOpensEditorOnPickedGoods()
{
    List l;
    l.d.click("cmdQuan");
    l.pick("B02");
    const QString key = l.grid()->cellText(l.rowOf("B02"), 0);
    // Filled inside the callback and checked after the click, because a failing QCOMPARE in the
    // lambda would leave just the lambda and not the test.
    QString id, findBox, name;
    bool modal = false;
    whenEditorOpens([&](frmmodhuo& editor) {
        id = editor.id();
        modal = editor.isModal();
        findBox = in<QLineEdit>(editor, "txtCha")->text();
        name = in<QLineEdit>(editor, "txthName")->text();
        in<QLineEdit>(editor, "txthName")->setText(QStringLiteral("长外套"));
        QTest::mouseClick(in<QPushButton>(editor, "cmdsave"), Qt::LeftButton);
    });
    l.d.click("cmdModify");

    QCOMPARE(id, key);
    QVERIFY(modal);
    QCOMPARE(findBox, QStringLiteral("B02"));
    QCOMPARE(name, QStringLiteral("Tom's 外套"));
    // The editor's dialogs are recorded in the same place as the list's own.
    QCOMPARE(l.d.shop.dialogs.texts(), (QStringList{"保存将覆盖原来的记录，您确实要保存吗？", "修改成功！"}));
    // The row shows the new name without a new search, in its place.
    QCOMPARE(l.grid()->cellText(l.rowOf("B02"), nameColumn), QStringLiteral("长外套"));
    // A01, A02 and B01 fill rows 1 to 3, so B02 belongs in row 4 and must still be the current
    // row.
    QCOMPARE(l.rowOf("B02"), 4);
    QCOMPARE(l.grid()->currentRow(), 4);
    QVERIFY(l.d.window().isVisible());
}

void tst_frmxiugai::modifyRefreshesOnlyThatRow()
{
    List l;
    l.d.click("cmdQuan");
    l.pick("A01");
    // Taken before the editor changes B01, for comparison with what the grid shows afterwards.
    const QStringList otherBefore = l.row(l.rowOf("B01"));
    whenEditorOpens([&](frmmodhuo& editor) {
        // Another goods found and changed in the editor.
        in<QLineEdit>(editor, "txtCha")->setText(QStringLiteral("B01"));
        QTest::mouseClick(in<QPushButton>(editor, "cmdCha"), Qt::LeftButton);
        in<QLineEdit>(editor, "txthName")->setText(QStringLiteral("新裙"));
        QTest::mouseClick(in<QPushButton>(editor, "cmdsave"), Qt::LeftButton);
    });
    // Meanwhile the picked goods changed elsewhere: the refresh shows it.
    l.d.shop.db().exec(QStringLiteral("update Huopin set hNum = 7 where hNo = 'A01'"));
    l.d.click("cmdModify");

    QCOMPARE(l.d.shop.scalar(QStringLiteral("select hName from Huopin where hNo = 'B01'")).toString(),
             QStringLiteral("新裙"));
    // The database has the new name, but this row still shows the old one: the refresh goes by the
    // goods picked in the list, not by those last saved in the editor.
    QCOMPARE(l.row(l.rowOf("B01")), otherBefore);
    QCOMPARE(l.grid()->cellText(l.rowOf("A01"), 7), QStringLiteral("7"));
}

void tst_frmxiugai::refreshOfGoodsGone_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("left");
    // A0 lists A01 and A02, so one row stays when A01 goes. In the next row A01 is listed alone,
    // and the blank row has to take its place.
    QTest::newRow("among several") << "A0" << QStringList{"A02"};
    QTest::newRow("the only goods") << "A01" << QStringList{};
}

void tst_frmxiugai::refreshOfGoodsGone()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, left);
    List l;
    l.d.type("txtCha", typed);
    l.d.click("cmdcha");
    l.pick("A01");
    // Runs once the editor has shown A01, so the editor's own find does not miss and no message is
    // raised.
    whenEditorOpens([&](frmmodhuo&) { l.d.shop.db().exec(QStringLiteral("delete from Huopin where hNo = 'A01'")); });
    l.d.click("cmdModify");
    QCOMPARE(l.listed(), left);
    QCOMPARE(l.grid()->rows(), std::max(int(left.size()), 1) + 1);
    QVERIFY(l.d.shop.dialogs.shown.isEmpty());
}

void tst_frmxiugai::doubleClick_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("opens");
    QTest::newRow("goods row") << "B0" << true;
    QTest::newRow("blank row") << "Z9" << false;
}

void tst_frmxiugai::doubleClick()
{
    QFETCH(QString, typed);
    QFETCH(bool, opens);
    List l;
    l.d.type("txtCha", typed);
    l.d.click("cmdcha");
    QString findBox;
    bool opened = false;
    whenEditorOpens([&](frmmodhuo& editor) {
        opened = true;
        findBox = in<QLineEdit>(editor, "txtCha")->text();
    });
    ResultGrid* grid = l.grid();
    // Model rows leave out the header: after B0, model row 1 is the second goods, B02. With
    // nothing found, model row 0 is the blank row.
    const QPoint cell = grid->visualRect(grid->model()->index(opens ? 1 : 0, 2)).center();
    // A double-click's first press picks the row.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
    if (!opens)
        QTest::qWait(100); // an editor, had one opened, would have been closed by now
    QCOMPARE(opened, opens);
    // B02 rather than B01 shows that the row under the pointer was taken, not the first one.
    QCOMPARE(findBox, opens ? QStringLiteral("B02") : QString());
    QVERIFY(l.d.shop.dialogs.shown.isEmpty());
}

void tst_frmxiugai::engineFailureShownWindowUsable_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("search") << "cmdcha";
    QTest::newRow("all goods") << "cmdQuan";
    QTest::newRow("delete") << "cmdDel";
}

void tst_frmxiugai::engineFailureShownWindowUsable()
{
    QFETCH(QString, button);
    List l;
    // Two goods on show give the delete a row to act on and the later check something to compare.
    l.d.type("txtCha", "A0");
    l.d.click("cmdcha");
    // Renaming the table makes the statements behind the three buttons fail in the engine, as if
    // Huopin were missing.
    l.d.shop.db().exec(QStringLiteral("alter table Huopin rename to Huopin_away"));
    l.d.click(button);
    // The last dialog is taken because a delete asks its question before it fails.
    QCOMPARE(l.d.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QCOMPARE(TestShop::engineText(l.d.shop.dialogs.shown.last().text), TestShop::missingTableText(QStringLiteral("Huopin")));
    QCOMPARE(l.listed(), (QStringList{"A01", "A02"})); // the list shown before stays
    QVERIFY(l.d.window().isVisible());

    l.d.shop.db().exec(QStringLiteral("alter table Huopin_away rename to Huopin"));
    // The same window must work again once the table is back, and five goods also show that the
    // failed delete removed nothing.
    l.d.click("cmdQuan");
    QCOMPARE(l.listed().size(), 5);
}

void tst_frmxiugai::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("close box") << "box";
    QTest::newRow("escape key") << "escape";
}

void tst_frmxiugai::closing()
{
    QFETCH(QString, how);
    List l;
    // Escape is sent to the grid rather than to the window, so it must close the window even while
    // the grid has the keyboard.
    if (how == u"button")
        l.d.click("cmdClose");
    else if (how == u"box")
        l.d.window().close();
    else
        l.d.key("Grid1", Qt::Key_Escape);
    QVERIFY(!l.d.window().isVisible());
    QVERIFY(l.d.shop.dialogs.shown.isEmpty());
}

// Supplies main(); the include after it brings in the code generated for the Q_OBJECT class
// defined above.
QTEST_MAIN(tst_frmxiugai)
#include "tst_frmxiugai.moc"
