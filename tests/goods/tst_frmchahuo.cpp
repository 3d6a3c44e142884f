/*
 * Checks the goods query window: what a search finds and in what order, how sorting repeats the
 * list on screen, and how clearing, closing and failures behave. Before each test init() builds a
 * new shop with six goods and opens the window; the tests set the search and sort controls, press
 * buttons and read the goods numbers from the grid with listed(). Expected orders rest on the
 * values given in init(), so a change to one of the goods can affect many cases. Failures are
 * provoked by renaming the Huopin table.
 */
#include "GridReaders.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmchahuo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// The goods query window, driven through its own controls on a small shop whose goods
// differ in every searched column.
class tst_frmchahuo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openingState();
    void search_data();
    void search();
    void emptySearchListsGoodsWithTheColumn();
    void enterKeys();
    void sortWithoutListDoesNothing_data();
    void sortWithoutListDoesNothing();
    void sortRepeatsTheSearchShown();
    void sortAllGoods();
    void clearKeepsTextAndChoices();
    void exportDoesNothing();
    void closing_data();
    void closing();
    void engineFailureShownWindowUsable_data();
    void engineFailureShownWindowUsable();

private:
    template <typename T> T* child(const char* name) const { return d_->get<T>(QString::fromLatin1(name)); }
    ResultGrid* grid() const { return child<ResultGrid>("Grid1"); }
    QLineEdit* text() const { return child<QLineEdit>("txtCha"); }
    QComboBox* searchColumn() const { return child<QComboBox>("cmbCha"); }
    QComboBox* sortColumn() const { return child<QComboBox>("cmbPaixu"); }
    void click(const char* button) const { d_->click(QString::fromLatin1(button)); }
    // The goods numbers listed, top down.
    QStringList listed() const;
    // The name is a QVariant so that it can be null, which a goods without a name needs.
    void addGoods(const QString& no, const QString& category, const QVariant& name, const QString& spec,
                  const QString& brand, double price);

    // Made anew for every test, so a renamed table or a search left on screen does not reach the
    // next one.
    std::unique_ptr<WindowDriver<frmchahuo>> d_;
};

namespace {

constexpr int noColumn = 2;          // 货品编号 in the grid
// Long enough for a search text of 240 characters to match it, and for one of 251 to fail.
const QString longName = QString(250, QChar(u'长'));

// The values are used as combo indexes, so they have to keep the order of the captions checked in
// openingState(). Both combos share it.
enum Option { ByNo, ByCategory, ByBrand, ByName, BySpec, ByPrice };

} // namespace

void tst_frmchahuo::initTestCase()
{
    PinTestLocale();
}

void tst_frmchahuo::addGoods(const QString& no, const QString& category, const QVariant& name, const QString& spec,
                             const QString& brand, double price)
{
    // Quantity is fixed at 1, so the stock value equals the price, and the price is bound twice.
    d_->shop.db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                                    "hBak, jiecun) values (?, ?, ?, ?, '件', ?, 1, ?, '有待添加中...', ?)"),
                     {no, category, name, spec, brand, price, price});
}

void tst_frmchahuo::init()
{
    d_ = std::make_unique<WindowDriver<frmchahuo>>();
    // The values overlap on purpose: 12 is part of 112 and 12.5, L is part of XL, and two brands
    // begin with 北. The names of A02, B01 and B02 hold a percent sign, an underscore and an
    // apostrophe.
    addGoods("A01", "男装", QStringLiteral("纯棉T恤"), "L", "北屿", 12);
    addGoods("A02", "男士", QStringLiteral("100%纯棉衬衫"), "XL", "青岚衣舍", 112);
    addGoods("B01", "女装", QStringLiteral("连衣裙_夏"), "M", "丹枫", 12.5);
    addGoods("B02", "女士", QStringLiteral("Tom's 外套"), "S", "冬青", 21.3);
    addGoods("C01", "童装", QVariant(), "120", "北冈", 35);
    addGoods("C02", "童鞋", longName, "30", "Zara", 99);
    // The goods go in before the window opens. It must still start with an empty grid, as
    // openingState() expects.
    d_->open();
}

void tst_frmchahuo::cleanup()
{
    // Destroys window and shop together, so nothing of them is left when the next init() runs.
    d_.reset();
}

QStringList tst_frmchahuo::listed() const
{
    return RecordColumn(*grid(), noColumn);
}

void tst_frmchahuo::openingState()
{
    QCOMPARE(d_->window().windowTitle(), QStringLiteral("货品查询"));
    QVERIFY(!(d_->window().windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(d_->window().minimumSize(), d_->window().maximumSize());

    const QStringList captions = {"按货品编号", "按货品类别", "按货品品牌", "按货品名称", "按货品规格", "按入库价"};
    for (QComboBox* box : {searchColumn(), sortColumn()}) {
        QVERIFY(!box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, captions);
        QCOMPARE(box->currentText(), QStringLiteral("按货品编号"));
    }
    QCOMPARE(text()->text(), QString());

    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdcha", "查找(&S)"},   {"cmdQuan", "全部记录(&A)"}, {"cmdPaixu", "排序(&P)"},
                   {"cmdDaoChu", "导出(&D)"}, {"cmdQing", "清空(&D)"},     {"cmdClose", "关闭(&C)"}};
    for (const auto& b : buttons) {
        QCOMPARE(child<QPushButton>(b.name)->text(), QString::fromUtf8(b.caption));
        // An autoDefault button in a dialog can be pressed by Enter from another control. Turning
        // it off leaves Enter to the handling that enterKeys() tests.
        QVERIFY(!child<QPushButton>(b.name)->autoDefault());
    }
    QStringList frames;
    for (const QGroupBox* frame : d_->window().findChildren<QGroupBox*>())
        frames << frame->title();
    QCOMPARE(frames, (QStringList{"搜索条件", "选择排序", "搜索结果"}));
    QCOMPARE(searchColumn()->parent(), child<QPushButton>("cmdcha")->parent());
    QCOMPARE(sortColumn()->parent(), child<QPushButton>("cmdPaixu")->parent());

    // An empty grid still has two rows, the headings and one blank line. The tests use this count
    // to recognise "no list".
    QCOMPARE(grid()->rows(), 2);
    QCOMPARE(grid()->cellText(0, noColumn), QStringLiteral("货品编号"));
    QCOMPARE(grid()->cellText(1, 0), QString());
    QVERIFY(d_->shop.dialogs.shown.isEmpty());
}

void tst_frmchahuo::search_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found"); // in the searched column's order
    QTest::newRow("number") << int(ByNo) << "A0" << QStringList{"A01", "A02"};
    QTest::newRow("number trimmed, letter case ignored") << int(ByNo) << "  a0 " << QStringList{"A01", "A02"};
    // Results come sorted by the searched column, here in agreement with the code points of the
    // first characters: 女 U+5973, 男 U+7537, 童 U+7AE5.
    QTest::newRow("category") << int(ByCategory) << "装" << QStringList{"B01", "A01", "C01"};
    QTest::newRow("brand in brand order") << int(ByBrand) << "北" << QStringList{"C01", "A01"};
    QTest::newRow("spec") << int(BySpec) << "L" << QStringList{"A01", "A02"};
    // The outer blanks are trimmed and the inner one counts: "s 外" occurs in "Tom's 外套", while
    // "s外" in the next row does not.
    QTest::newRow("name, inner space kept") << int(ByName) << " s 外 " << QStringList{"B02"};
    QTest::newRow("name without the inner space") << int(ByName) << "s外" << QStringList{};
    // The percent sign stands for 棉衬 in A02. A01 also has 纯, but no 衫 after it.
    QTest::newRow("percent is a wildcard") << int(ByName) << "纯%衫" << QStringList{"A02"};
    QTest::newRow("underscore is a wildcard") << int(ByName) << "连_裙" << QStringList{"B01"};
    QTest::newRow("apostrophe searched for") << int(ByName) << "'" << QStringList{"B02"};
    QTest::newRow("apostrophe and quote") << int(ByName) << "' or ''='" << QStringList{};
    QTest::newRow("long text") << int(ByName) << longName.left(240) << QStringList{"C02"};
    QTest::newRow("longer than any name") << int(ByName) << longName + u'长' << QStringList{};
    // Matching is done on the price as text, so 12 is found within 112 and 12.5, yet the order is
    // numeric: 12, 12.5, 112. As text, 112 would come first.
    QTest::newRow("price as shown") << int(ByPrice) << "12" << QStringList{"A01", "B01", "A02"};
    QTest::newRow("price fraction") << int(ByPrice) << ".3" << QStringList{"B02"};
    // A whole price has no point in its text, so "12." passes over 12 and finds 12.5.
    QTest::newRow("price point only before digits") << int(ByPrice) << "12." << QStringList{"B01"};
    // Were 12 written as 12.0, this would find it.
    QTest::newRow("whole price has no point zero") << int(ByPrice) << "0" << QStringList{};
    QTest::newRow("nothing found") << int(ByNo) << "Z9" << QStringList{};
}

void tst_frmchahuo::search()
{
    QFETCH(int, option);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    searchColumn()->setCurrentIndex(option);
    text()->setText(typed);
    click("cmdcha");
    QCOMPARE(listed(), found);
    // One heading row and at least one line below it: three hits give 4 rows, none gives 2.
    QCOMPARE(grid()->rows(), std::max(int(found.size()), 1) + 1);
    QVERIFY2(d_->shop.dialogs.shown.isEmpty(), qPrintable(d_->shop.dialogs.lastText()));
}

void tst_frmchahuo::emptySearchListsGoodsWithTheColumn()
{
    searchColumn()->setCurrentIndex(ByName);
    text()->setText(QStringLiteral("   "));
    click("cmdcha");
    // C01 has no name.
    QCOMPARE(listed(), (QStringList{"A02", "B02", "A01", "B01", "C02"}));
}

void tst_frmchahuo::enterKeys()
{
    text()->setText(QStringLiteral("A0"));
    searchColumn()->setFocus();
    // Enter in the combo moves on to the text box and does not search, though the text there would
    // find two goods.
    QTest::keyClick(searchColumn(), Qt::Key_Return);
    QVERIFY(text()->hasFocus());
    QCOMPARE(listed(), QStringList());

    // Blank text: Enter does nothing, where a search by number would list every goods.
    click("cmdQing");
    text()->setText(QStringLiteral("   "));
    // Key_Enter is the keypad's key and Key_Return the main one; the window has to treat both
    // alike.
    QTest::keyClick(text(), Qt::Key_Enter);
    QCOMPARE(grid()->rows(), 2);
    QCOMPARE(listed(), QStringList());

    text()->setText(QStringLiteral(" b0 "));
    QTest::keyClick(text(), Qt::Key_Return);
    QCOMPARE(listed(), (QStringList{"B01", "B02"}));
    QVERIFY(d_->window().isVisible());
}

void tst_frmchahuo::sortWithoutListDoesNothing_data()
{
    QTest::addColumn<bool>("cleared");
    QTest::newRow("on opening") << false;
    QTest::newRow("after clear") << true;
}

void tst_frmchahuo::sortWithoutListDoesNothing()
{
    QFETCH(bool, cleared);
    if (cleared) {
        // Lists all goods and clears them, so that there was something to sort. After the clear
        // the window must no longer repeat it.
        click("cmdQuan");
        click("cmdQing");
    }
    // Without the table any statement would fail, so a message would show one ran.
    d_->shop.db().exec(QStringLiteral("alter table Huopin rename to Huopin_away"));
    sortColumn()->setCurrentIndex(ByPrice);
    click("cmdPaixu");
    QVERIFY2(d_->shop.dialogs.shown.isEmpty(), qPrintable(d_->shop.dialogs.lastText()));
    QCOMPARE(grid()->rows(), 2);
    QCOMPARE(listed(), QStringList());
}

void tst_frmchahuo::sortRepeatsTheSearchShown()
{
    searchColumn()->setCurrentIndex(ByName);
    text()->setText(QStringLiteral("纯"));
    click("cmdcha");
    QCOMPARE(listed(), (QStringList{"A02", "A01"}));
    // Text and column are changed after the search without pressing search. Sorting has to go by
    // the search that made the list, so it still shows the two goods with 纯 and not the one with
    // 连.
    text()->setText(QStringLiteral("连"));
    searchColumn()->setCurrentIndex(ByNo);
    sortColumn()->setCurrentIndex(ByPrice);
    click("cmdPaixu");
    // By price A01 at 12 comes before A02 at 112. By name, below, A02 leads again because its name
    // begins with a digit.
    QCOMPARE(listed(), (QStringList{"A01", "A02"}));
    sortColumn()->setCurrentIndex(ByName);
    click("cmdPaixu");
    QCOMPARE(listed(), (QStringList{"A02", "A01"}));
}

void tst_frmchahuo::sortAllGoods()
{
    click("cmdQuan");
    QCOMPARE(listed(), (QStringList{"A01", "A02", "B01", "B02", "C01", "C02"}));
    sortColumn()->setCurrentIndex(ByBrand);
    click("cmdPaixu");
    // Zara comes first, then 丹枫, 冬青, 北冈, 北屿 and 青岚衣舍.
    QCOMPARE(listed(), (QStringList{"C02", "B01", "B02", "C01", "A01", "A02"}));
}

void tst_frmchahuo::clearKeepsTextAndChoices()
{
    searchColumn()->setCurrentIndex(ByCategory);
    sortColumn()->setCurrentIndex(BySpec);
    text()->setText(QStringLiteral(" 装 "));
    click("cmdcha");
    // The blanks around 装 do not hinder the search, but the box must still show them after the
    // clear.
    QCOMPARE(listed().size(), 3);
    click("cmdQing");
    QCOMPARE(grid()->rows(), 2);
    QCOMPARE(grid()->cellText(1, 0), QString());
    QCOMPARE(grid()->cellText(0, noColumn), QStringLiteral("货品编号"));
    QCOMPARE(text()->text(), QStringLiteral(" 装 "));
    QCOMPARE(searchColumn()->currentIndex(), int(ByCategory));
    QCOMPARE(sortColumn()->currentIndex(), int(BySpec));
}

void tst_frmchahuo::exportDoesNothing()
{
    click("cmdQuan");
    click("cmdDaoChu");
    // The full list is on screen, so there would be something to export; it stays as it is and no
    // file dialog opens.
    QCOMPARE(listed().size(), 6);
    QVERIFY(d_->shop.dialogs.shown.isEmpty());
    QVERIFY(d_->shop.dialogs.fileDialogs.isEmpty());
    QVERIFY(d_->window().isVisible());
}

void tst_frmchahuo::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("close button") << "button" << true;
    QTest::newRow("close box") << "box" << true;
    QTest::newRow("escape key") << "escape" << true;
}

void tst_frmchahuo::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);
    if (how == u"button")
        click("cmdClose");
    else if (how == u"box")
        d_->window().close();
    else
        QTest::keyClick(grid(), Qt::Key_Escape);
    // Escape was sent to the grid, not to the window, so the key has to take effect from within a
    // control.
    QCOMPARE(d_->window().isVisible(), !closes);
}

void tst_frmchahuo::engineFailureShownWindowUsable_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("search") << "cmdcha";
    QTest::newRow("all goods") << "cmdQuan";
    QTest::newRow("sort") << "cmdPaixu";
    // Clearing runs a statement on the goods table as well, so it too fails once the table is
    // renamed, and the old list stays.
    QTest::newRow("clear") << "cmdQing";
}

void tst_frmchahuo::engineFailureShownWindowUsable()
{
    QFETCH(QString, button);
    // A list is put on screen first, so the test can tell whether the failed action changed it.
    searchColumn()->setCurrentIndex(ByName);
    text()->setText(QStringLiteral("纯"));
    click("cmdcha");
    QCOMPARE(listed(), (QStringList{"A02", "A01"}));

    d_->shop.db().exec(QStringLiteral("alter table Huopin rename to Huopin_away"));
    click(qPrintable(button));
    QCOMPARE(d_->shop.dialogs.shown.size(), 1);
    QCOMPARE(d_->shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QCOMPARE(d_->shop.dialogs.shown[0].icon, MessageIcon::None);
    QCOMPARE(TestShop::engineText(d_->shop.dialogs.shown[0].text), TestShop::missingTableText(QStringLiteral("Huopin")));
    QCOMPARE(listed(), (QStringList{"A02", "A01"})); // the list shown before stays
    QVERIFY(d_->window().isVisible());

    d_->shop.db().exec(QStringLiteral("alter table Huopin_away rename to Huopin"));
    // The failed statement did not replace the list being sorted.
    sortColumn()->setCurrentIndex(ByPrice);
    // Sorting by price returns the two goods of the first search. Had a failed "all goods" or
    // clear taken its place, six goods or none would appear.
    click("cmdPaixu");
    QCOMPARE(listed(), (QStringList{"A01", "A02"}));
    click("cmdQuan");
    QCOMPARE(listed().size(), 6);
    // Still the one message from the failure: the later sort and listing ran without another.
    QCOMPARE(d_->shop.dialogs.shown.size(), 1);
}

// Supplies main(); the class's moc output follows.
QTEST_MAIN(tst_frmchahuo)
#include "tst_frmchahuo.moc"
