/*
 * Drives the purchase records window, frmjhjl, over a shop of the test's own and checks what it
 * lists, finds and deletes. Tests that need purchases insert them before calling open(), so that
 * the opening list holds them. After that they set the date picker, click buttons and read the
 * grid back, while scripted dialogs answer the questions and record the messages. Grid row 0 holds
 * the headings and an empty list shows one blank row, so record n of a list stands in row n.
 */
#include "GridReaders.h"
#include "RecordsFixture.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmjhjl.h"
#include "Today.h"

#include <QDateEdit>
#include <QPushButton>

namespace {

struct Purchases : WindowDriver<frmjhjl> {
    // The session is set here, ahead of open(), so the user's rights are in place when the window
    // opens.
    explicit Purchases(bool admin = true) { shop.ctx.session = {QStringLiteral("admin"), admin}; }

    ResultGrid* grid() { return get<ResultGrid>(QStringLiteral("Grid1")); }
    QStringList column(int c) { return GridColumn(*grid(), c); }
    void pick(QDate day) { get<QDateEdit>(QStringLiteral("dt"))->setDate(day); }
};

QDate march(int day)
{
    return QDate(2026, 3, day);
}

// Purchases on days whose texts contain one another, out of goods-number order.
void addMarch(TestShop& shop)
{
    // This order is neither by goods number nor by date, so a list in plain record order fails the
    // column check in openingListsAll.
    AddPurchase(shop, march(1), "C003");
    AddPurchase(shop, march(10), "A001");
    AddPurchase(shop, march(3), "B002");
    AddPurchase(shop, march(30), "A001");
    AddPurchase(shop, march(1), "A001");
    AddPurchase(shop, march(13), "B002");
    AddPurchase(shop, march(31), "C003");
}

} // namespace

class tst_frmjhjl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingListsAll();
    void deleteGating_data();
    void deleteGating();
    void daySearchExact_data();
    void daySearchExact();
    void refreshAfterShowAll();
    void deleteRecord_data();
    void deleteRecord();
    void deleteRefusedOnBlankRow();
};

void tst_frmjhjl::openingListsAll()
{
    // The picker is compared with the current date further down, so a change of day during the
    // test would fail it.
    AwayFromMidnight();
    Purchases d;
    addMarch(d.shop);
    d.open();
    QCOMPARE(d.window().windowTitle(), QStringLiteral("进货记录"));
    QCOMPARE(d.grid()->cellText(0, 1), QStringLiteral("进货时间"));
    QCOMPARE(d.column(2), QStringList({"A001", "A001", "A001", "B002", "B002", "C003", "C003"}));
    QCOMPARE(d.get<QDateEdit>("dt")->date(), QDate::currentDate());
    d.pick(march(3));
    d.click("cmdsou");
    d.click("cmdquan");
    // Seven purchases and the heading row: showing all lifts the search for the 3rd, yet the
    // picker stays on that day.
    QCOMPARE(d.grid()->rows(), 8);
    QCOMPARE(d.get<QDateEdit>("dt")->date(), march(3));
}

void tst_frmjhjl::deleteGating_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("plain operator") << false;
}

void tst_frmjhjl::deleteGating()
{
    QFETCH(bool, admin);
    Purchases d(admin);
    d.open();
    QCOMPARE(d.get<QPushButton>("cmddel")->isEnabled(), admin);
    for (const char* b : {"cmdsou", "cmdquan", "cmdrefresh", "cmdclose"})
        QVERIFY(d.get<QPushButton>(b)->isEnabled());
}

void tst_frmjhjl::daySearchExact_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<QStringList>("goods");
    QTest::newRow("1st, not 10th to 19th") << 1 << QStringList{"A001", "C003"};
    QTest::newRow("3rd, not 30th and 31st") << 3 << QStringList{"B002"};
    QTest::newRow("31st") << 31 << QStringList{"C003"};
    QTest::newRow("no purchases") << 2 << QStringList{""};
}

void tst_frmjhjl::daySearchExact()
{
    QFETCH(int, day);
    QFETCH(QStringList, goods);
    Purchases d;
    addMarch(d.shop);
    d.open();
    d.pick(march(day));
    for (const char* button : {"cmdsou", "cmdrefresh"}) {
        // Showing all first puts the full list back, so each of the two buttons has to narrow it
        // by itself.
        d.click("cmdquan");
        d.click(button);
        QCOMPARE(d.column(2), goods);
        // A day without purchases leaves the blank row, which has no date to compare.
        if (goods != QStringList{""})
            QCOMPARE(d.column(1), QStringList(goods.size(), QStringLiteral("2026/3/%1").arg(day)));
    }
    QCOMPARE(d.shop.dialogs.shown.size(), 0);
}

void tst_frmjhjl::refreshAfterShowAll()
{
    Purchases d;
    addMarch(d.shop);
    d.open();
    d.pick(march(30));
    // No search has run yet, so refresh must take the day from the picker and not repeat the
    // opening list.
    d.click("cmdrefresh");
    QCOMPARE(d.column(1), QStringList{"2026/3/30"});
}

void tst_frmjhjl::deleteRecord_data()
{
    QTest::addColumn<int>("purchases");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("only record") << 1 << Answer::Yes;
    QTest::newRow("one of three") << 3 << Answer::Yes;
    QTest::newRow("declined") << 3 << Answer::No;
}

// A purchase of 5 goes; the stock it added stays.
void tst_frmjhjl::deleteRecord()
{
    QFETCH(int, purchases);
    QFETCH(Answer, answer);
    Purchases d;
    d.shop.addGoods("A001", 12, 20);
    QList<qint64> numbers;
    for (int i = 0; i < purchases; ++i)
        numbers << AddPurchase(d.shop, march(1 + i), "A001", 5);
    d.open();
    // With three purchases the middle one is the target, row 2 and numbers[1]; a delete that took
    // the first or last row would show up.
    d.grid()->setCurrentRow(purchases == 1 ? 1 : 2);
    const qint64 target = numbers[purchases == 1 ? 0 : 1];
    d.shop.dialogs.answers = {answer};
    d.click("cmddel");

    QCOMPARE(d.shop.dialogs.texts(), QStringList{"您确实要删除这条记录吗？"});
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::Question);
    const bool deleted = answer == Answer::Yes;
    QCOMPARE(d.shop.scalar("select count(*) from jinhuojilu where JID = ?", {target}).toInt(), deleted ? 0 : 1);
    QCOMPARE(d.column(0).contains(QString::number(target)), !deleted);
    // Deleting one of three leaves the headings and two records, 3 rows; deleting the only one
    // leaves the headings and the blank row, 2; declining leaves all three, 4.
    QCOMPARE(d.grid()->rows(), deleted ? std::max(purchases, 2) : purchases + 1);
    if (deleted && purchases == 1)
        QCOMPARE(d.grid()->cellText(1, 0), QString());
    // Still the 12 pieces and 12 × 20 = 240 of value that addGoods put in, whether or not the
    // record went.
    QCOMPARE(d.shop.scalar("select hNum from Huopin where hNo = 'A001'").toDouble(), 12.0);
    QCOMPARE(d.shop.scalar("select jiecun from Huopin where hNo = 'A001'").toDouble(), 240.0);
}

void tst_frmjhjl::deleteRefusedOnBlankRow()
{
    Purchases d;
    d.open();
    d.click("cmddel");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{"没有可以删除的记录。"});
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(tst_frmjhjl)
#include "tst_frmjhjl.moc"
