/*
 * Drives the stock list window the way a user would: open it, search by part of a goods number,
 * clear the list, show everything again, close. StockView puts seven goods into a fresh shop
 * before the window opens, and the tests then compare the numbers listed in the grid, the search
 * box, the focus and the recorded dialogs. The tests also hold the window to leaving the last list
 * in place when a search fails and to writing nothing to the shop.
 */
#include "GridReaders.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmchakanku.h"


namespace {

constexpr int noColumn = 1; // 货品编号 in the stock list

// The stock view over a shop whose goods numbers share parts in several places.
struct StockView : WindowDriver<frmchakanku> {
    StockView()
    {
        // The numbers include the characters that could upset a search: an apostrophe, which ends
        // an SQL text, and the LIKE wildcards % and _.
        for (const char* no : {"B0101", "A001", "C10", "x'01", "10%", "1_0", "D2"})
            shop.addGoods(QString::fromUtf8(no), 4, 2.5);
    }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
    QStringList listed() { return GridColumn(*grid(), noColumn); }
    void search(const QString& text)
    {
        box("txtcha")->setText(text);
        click("cmdcha");
    }
};

// The order in which the window lists the goods, by number and not as they were inserted. The
// expected lists below follow it too.
const QStringList everyGoods = {"10%", "1_0", "A001", "B0101", "C10", "D2", "x'01"};

} // namespace

class tst_frmchakanku : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void openingListsEveryGoods();
    void valueShownAsStored();
    void menuOpensWindow();
    void search_data();
    void search();
    void searchFindingNothing();
    void searchWithBlankBox_data();
    void searchWithBlankBox();
    void enterSearches();
    void clearAndShowAll();
    void engineFailureLeavesWindowUsable();
    void onlyReads();
};

void tst_frmchakanku::initTestCase()
{
    PinTestLocale();
}

void tst_frmchakanku::openingListsEveryGoods()
{
    StockView v;
    v.open();
    QCOMPARE(v.window().windowTitle(), QStringLiteral("查看库存"));
    QStringList header;
    for (int c = 0; c < v.grid()->columns(); ++c)
        header << v.grid()->cellText(0, c);
    QCOMPARE(header, (QStringList{"KID", "货品编号", "货品数量", "进货价", "结存金额"}));
    QCOMPARE(v.listed(), everyGoods);
    QCOMPARE(v.text("txtcha"), QString());
    QCOMPARE(v.shop.dialogs.shown.size(), 0);
}

void tst_frmchakanku::valueShownAsStored()
{
    StockView v;
    // 9 × 2.5 would be 22.5, so the 12.75 in the grid shows that the stored value is read and not
    // worked out.
    v.shop.db().exec(QStringLiteral("update Huopin set hNum = 9, jiecun = 12.75 where hNo = 'A001'"));
    v.open();
    // listed() leaves out the heading in grid row 0, hence the + 1.
    const int row = int(v.listed().indexOf("A001")) + 1;
    QCOMPARE(v.grid()->cellText(row, 2), QStringLiteral("9"));
    QCOMPARE(v.grid()->cellText(row, 3), QStringLiteral("2.5"));
    QCOMPARE(v.grid()->cellText(row, 4), QStringLiteral("12.75"));
    QCOMPARE(v.grid()->cellText(row, 0),
             v.shop.scalar("select ID from Huopin where hNo = 'A001'").toString());
}

void tst_frmchakanku::menuOpensWindow()
{
    StockView v;
    const OpenedWindow opened = OpenFromMenu(v.shop.ctx, MenuEntry::StockView);
    QCOMPARE(opened.name, QStringLiteral("frmchakanku"));
    QCOMPARE(opened.listed, int(everyGoods.size()));
}

void tst_frmchakanku::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("part anywhere") << "01" << QStringList{"A001", "B0101", "x'01"};
    QTest::newRow("letter case") << "b01" << QStringList{"B0101"};
    QTest::newRow("blanks around") << "  D2 " << QStringList{"D2"};
    QTest::newRow("apostrophe") << "x'" << QStringList{"x'01"};
    // 0 followed by anything finds every number with a 0 in it, so D2 alone is missing.
    QTest::newRow("percent is a wildcard") << "0%" << QStringList{"10%", "1_0", "A001", "B0101", "C10", "x'01"};
    // 1 followed by one more character: B0101 matches through its 10, while A001 and x'01 end in
    // their 1 and drop out.
    QTest::newRow("underscore is a wildcard") << "1_" << QStringList{"10%", "1_0", "B0101", "C10"};
}

void tst_frmchakanku::search()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    StockView v;
    v.open();
    v.search(text);
    QCOMPARE(v.shop.dialogs.shown.size(), 0);
    QCOMPARE(v.listed(), found);
    // The blanks are cut off for the search only; the box keeps what was typed.
    QCOMPARE(v.text("txtcha"), text);
    QCOMPARE(v.focused(), QStringLiteral("cmdcha"));
}

void tst_frmchakanku::searchFindingNothing()
{
    StockView v;
    v.open();
    // Gives the grid a list that differs from the full one, so that the checks below can tell a
    // kept list from a reloaded one.
    v.search("01");
    // The wildcards must not turn a miss into a hit, and a text of 10000 characters must end in
    // the same message and not in an engine error.
    for (const QString& text : {QStringLiteral("ZZ"), QStringLiteral("Q%"), QStringLiteral("Z_"),
                                QString(10000, QChar(u'长'))}) {
        v.shop.dialogs.shown.clear();
        v.search(text);
        QCOMPARE(v.shop.dialogs.texts(), QStringList{"查无此编号信息!"});
        QCOMPARE(v.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
        QCOMPARE(v.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
        QCOMPARE(v.listed(), (QStringList{"A001", "B0101", "x'01"}));
        QCOMPARE(v.text("txtcha"), QString());
        QCOMPARE(v.focused(), QStringLiteral("txtcha"));
    }
}

void tst_frmchakanku::searchWithBlankBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
}

void tst_frmchakanku::searchWithBlankBox()
{
    QFETCH(QString, text);
    StockView v;
    v.open();
    v.search("D2");
    v.search(text);
    QCOMPARE(v.shop.dialogs.texts(), QStringList{"查询内容不能为空!"});
    QCOMPARE(v.shop.dialogs.shown[0].title, QStringLiteral("信息提示"));
    QCOMPARE(v.listed(), QStringList{"D2"});
    QCOMPARE(v.focused(), QStringLiteral("txtcha"));

    // Enter in such a box does nothing at all.
    v.shop.dialogs.shown.clear();
    v.enter("txtcha");
    QCOMPARE(v.shop.dialogs.shown.size(), 0);
    QCOMPARE(v.listed(), QStringList{"D2"});
}

void tst_frmchakanku::enterSearches()
{
    StockView v;
    v.open();
    v.type("txtcha", "C1");
    v.enter("txtcha");
    QCOMPARE(v.listed(), QStringList{"C10"});
    QCOMPARE(v.shop.dialogs.shown.size(), 0);
}

void tst_frmchakanku::clearAndShowAll()
{
    StockView v;
    v.open();
    v.type("txtcha", "C1");
    v.click("cmdqing");
    // Clearing leaves the heading and one blank row, which listed() gives as a single empty text.
    QCOMPARE(v.grid()->rows(), 2);
    QCOMPARE(v.listed(), QStringList{""});
    QCOMPARE(v.grid()->cellText(0, 1), QStringLiteral("货品编号"));
    // Added while the window is open, so it can appear only if the button reads the table again.
    // The C1 still in the box must not narrow that list.
    v.shop.addGoods("A000", 1, 1);
    v.click("cmdquan");
    QCOMPARE(v.listed(), (QStringList{"10%", "1_0", "A000", "A001", "B0101", "C10", "D2", "x'01"}));
    QCOMPARE(v.text("txtcha"), QStringLiteral("C1"));
    QCOMPARE(v.shop.dialogs.shown.size(), 0);
}

void tst_frmchakanku::engineFailureLeavesWindowUsable()
{
    StockView v;
    v.open();
    // With the table renamed, the search fails in the engine. The old list must stay, and once the
    // name is back the same window must search again.
    v.shop.db().exec(QStringLiteral("alter table Huopin rename to Huopin_away"));
    v.search("01");
    QCOMPARE(v.shop.dialogs.shown.size(), 1);
    QCOMPARE(v.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY(v.window().isVisible());
    QCOMPARE(v.listed(), everyGoods);

    v.shop.db().exec(QStringLiteral("alter table Huopin_away rename to Huopin"));
    v.search("01");
    QCOMPARE(v.listed(), (QStringList{"A001", "B0101", "x'01"}));
}

void tst_frmchakanku::onlyReads()
{
    StockView v;
    // Taken after the goods are in and before the window opens, so that opening counts as well.
    const qint64 before = v.shop.rowsWritten();
    v.open();
    v.search("01");
    v.search("ZZ");
    v.click("cmdqing");
    v.click("cmdquan");
    v.click("cmdclose");
    QVERIFY(!v.window().isVisible());
    QCOMPARE(v.shop.rowsWritten(), before);
}

QTEST_MAIN(tst_frmchakanku)
#include "tst_frmchakanku.moc"
