/*
 * Exercises the sales records window, frmxsjl, from the opening list through searches, totals,
 * deleting and HTML export to the detail view. Records owns a fresh shop and window for a test;
 * sales are inserted first, then open() fills the list, and clicks and pickers change it. The
 * window keeps a current query, which the tests follow from search to delete to export. Exported
 * files are read back from disk and compared with the grid, and file names or answers must be
 * scripted before the click that uses them.
 */
#include "GridReaders.h"
#include "HtmlExport.h"
#include "ModalWindows.h"
#include "RecordsFixture.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmxsjl.h"
#include "Today.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Remembers the pointer shape each message was shown under.
class CursorDialogs : public ScriptedDialogs {
public:
    QList<Qt::CursorShape> cursors;
    // The shape is noted before the base class handles the message, so it is the one in force
    // while the message is up; no override cursor counts as the arrow.
    Answer message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon,
                   MessageButtons buttons) override
    {
        const QCursor* c = QApplication::overrideCursor();
        cursors << (c ? c->shape() : Qt::ArrowCursor);
        return ScriptedDialogs::message(parent, title, text, icon, buttons);
    }
};

struct Records : WindowDriver<frmxsjl> {
    explicit Records(bool admin = true) { shop.ctx.session = {QStringLiteral("admin"), admin}; }

    ResultGrid* grid() { return get<ResultGrid>(QStringLiteral("Grid1")); }
    QStringList column(int c) { return GridColumn(*grid(), c); }
    QStringList ids() { return column(0); }
    QString label(const char* name) { return get<QLabel>(QString::fromLatin1(name))->text(); }
    // Record count first, then the profit sum, both as label text, so the number format is tested
    // too.
    QStringList totals() { return {label("lblrecord"), label("lbllirun")}; }
    void pick(const char* picker, QDate day) { get<QDateEdit>(QString::fromLatin1(picker))->setDate(day); }
    QString exportPath() { return QDir(shop.folder()).filePath(QStringLiteral("Export.html")); }
    // Reads column 0 of a ten-column export. Ids are trimmed so that they compare equal to the
    // grid's.
    QStringList exportedIds()
    {
        QStringList out;
        for (const QString& id : ExportedColumn(ExportedLines(exportPath()), 10, 0))
            out << id.trimmed();
        return out;
    }
    QVariant stock(const QString& no) { return shop.scalar(QStringLiteral("select hNum from Huopin where hNo = ?"), {no}); }
};

// Turns the numbers returned by AddSale into the text form that Records::ids() reads from the
// grid.
QStringList ids(std::initializer_list<qint64> numbers)
{
    QStringList out;
    for (qint64 n : numbers)
        out << QString::number(n);
    return out;
}

QDate march(int day)
{
    return QDate(2026, 3, day);
}

// Sales on days of March whose texts contain one another (1 in 10–19, 3 in 30 and 31),
// entered out of goods-number order.
struct MarchSales {
    // The profits double from 1 to 128, so every subset of these sales has a sum of its own and a
    // total tells which records were counted; all eight give 255.
    qint64 first, tenth, third, thirtieth, firstB, nineteenth, thirtyFirst, febFirst;
    explicit MarchSales(TestShop& shop)
    {
        first = AddSale(shop, march(1), "C003", 1.0);
        tenth = AddSale(shop, march(10), "A001", 2.0);
        third = AddSale(shop, march(3), "B002", 4.0);
        thirtieth = AddSale(shop, march(30), "A001", 8.0);
        // A second sale on the 1st, with a lower goods number than the first but a higher record
        // number, so the two sort orders give different results for that day.
        firstB = AddSale(shop, march(1), "A001", 16.0);
        nineteenth = AddSale(shop, march(19), "B002", 32.0);
        thirtyFirst = AddSale(shop, march(31), "C003", 64.0);
        febFirst = AddSale(shop, QDate(2026, 2, 1), "A001", 128.0);
    }
};

} // namespace

class tst_frmxsjl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingEmpty();
    void openingListsByRecordNumber();
    void deleteGating_data();
    void deleteGating();
    void totals_data();
    void totals();
    void beyondOldRowLimit();

    void daySearchExact_data();
    void daySearchExact();
    void rangeSearch_data();
    void rangeSearch();
    void showAllByGoodsNumber();
    void refreshShowsPickedDay();

    void deleteRecord_data();
    void deleteRecord();
    void deleteRefusedOnBlankRow();
    void deletedStaysGone();

    void exportRunsCurrentQuery();
    void exportDialogAndMessages();
    void exportCancelled();
    void exportEmptyKeepsFile();
    void exportFailureShowsSystemText();
    void exportAnswers_data();
    void exportAnswers();
    void progressOffersCancel();
    void streamedLikeHeld();

    void badNamesKept();
    void clickOpensDetail();
    void failedStatementKeepsWindow();
};

void tst_frmxsjl::openingEmpty()
{
    // The three pickers are compared with the current date below, which must not change in
    // between.
    AwayFromMidnight();
    Records d;
    d.open();
    QCOMPARE(d.window().windowTitle(), QStringLiteral("销售记录"));
    // The headings and one blank row; the blank row must not be counted as a record in the totals.
    QCOMPARE(d.grid()->rows(), 2);
    QCOMPARE(d.grid()->cellText(0, 3), QStringLiteral("货品名称"));
    QCOMPARE(d.grid()->cellText(1, 0), QString());
    QCOMPARE(d.totals(), QStringList({"0", "0"}));
    for (const char* picker : {"dt", "dtp", "dtp1"})
        QCOMPARE(d.get<QDateEdit>(picker)->date(), QDate::currentDate());
    QCOMPARE(d.shop.dialogs.shown.size(), 0);
}

void tst_frmxsjl::openingListsByRecordNumber()
{
    Records d;
    MarchSales s(d.shop);
    d.open();
    // Record numbers rise in the order of insertion, so the list matches the order in which
    // MarchSales entered its sales.
    QCOMPARE(d.ids(), ids({s.first, s.tenth, s.third, s.thirtieth, s.firstB, s.nineteenth, s.thirtyFirst, s.febFirst}));
    QCOMPARE(d.column(1).first(), QStringLiteral("2026/3/1"));
    QCOMPARE(d.totals(), QStringList({"8", "255"}));
    QCOMPARE(d.window().currentQuery().kind, SalesQuery::Kind::Opening);
}

void tst_frmxsjl::deleteGating_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("plain operator") << false;
}

void tst_frmxsjl::deleteGating()
{
    QFETCH(bool, admin);
    Records d(admin);
    AddSale(d.shop, march(1), "A001", 3.0);
    d.open();
    QCOMPARE(d.get<QPushButton>("cmdDel")->isEnabled(), admin);
    for (const char* b : {"cmdsou", "cmdsou2", "cmdquan", "cmdrefresh", "cmddaochu", "cmdClose"})
        QVERIFY(d.get<QPushButton>(b)->isEnabled());
    // A plain operator may still list and total the sales; only the delete button depends on the
    // rights.
    d.click("cmdquan");
    QCOMPARE(d.totals(), QStringList({"1", "3"}));
}

void tst_frmxsjl::totals_data()
{
    QTest::addColumn<QVariantList>("profits");
    QTest::addColumn<QString>("total");
    QTest::newRow("quarters") << QVariantList{10.5, 20.25} << "30.75";
    // Added as binary doubles these give 0.30000000000000004, so the total must be rounded for
    // display or summed in decimal.
    QTest::newRow("tenths") << QVariantList{0.1, 0.2} << "0.3";
    // The null profit adds nothing to the sum, but its record still counts as one of two.
    QTest::newRow("null counts 0") << QVariantList{QVariant(), 5.0} << "5";
    QTest::newRow("loss") << QVariantList{-12.0} << "-12";
    QTest::newRow("cancel out") << QVariantList{2.5, -2.5} << "0";
    // The sum is 1000000000000000, which has 16 digits and is expected in exponent form.
    QTest::newRow("large") << QVariantList{999999999999999.0, 1.0} << "1E+15";
    // Each profit as the grid shows it: 1/3 is shown as 0.333333333333333.
    QTest::newRow("shown values") << QVariantList{1.0 / 3, 1.0 / 3, 1.0 / 3} << "0.999999999999999";
}

void tst_frmxsjl::totals()
{
    QFETCH(QVariantList, profits);
    QFETCH(QString, total);
    Records d;
    for (const QVariant& p : profits)
        AddSale(d.shop, march(1), "A001", p);
    d.open();
    // The record count is the number of profits given, including null ones.
    QCOMPARE(d.totals(), QStringList({QString::number(profits.size()), total}));
}

void tst_frmxsjl::beyondOldRowLimit()
{
    Records d;
    // One recursive statement makes all 40000 sales, much quicker than as many AddSale calls; the
    // columns not named are left to the table.
    d.shop.db().exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40000) "
        "insert into xiaoshoujilu (xshijian, xNo, xLirun) select '2026-03-01', 'A' || i, 0.5 from n"));
    d.open();
    // 40000 records and the heading row; the profit is 40000 × 0.5 = 20000.
    QCOMPARE(d.grid()->rows(), 40001);
    QCOMPARE(d.totals(), QStringList({"40000", "20000"}));
}

void tst_frmxsjl::daySearchExact_data()
{
    QTest::addColumn<int>("day");
    QTest::newRow("1st") << 1;
    QTest::newRow("3rd") << 3;
    QTest::newRow("10th") << 10;
    QTest::newRow("31st") << 31;
    QTest::newRow("no sales") << 2;
}

// Only the picked day: never the days whose text contains it. The search orders by goods
// number, refresh by record number.
void tst_frmxsjl::daySearchExact()
{
    QFETCH(int, day);
    Records d;
    MarchSales s(d.shop);
    // For each day, the ids after the search and then after refresh. On the 1st the search gives
    // firstB (A001) before first (C003), while refresh gives first before firstB. Day 2 has no
    // sales, so both lists are the blank row.
    const QMap<int, QPair<QStringList, QStringList>> expected = {
        {1, {ids({s.firstB, s.first}), ids({s.first, s.firstB})}},
        {3, {ids({s.third}), ids({s.third})}},
        {10, {ids({s.tenth}), ids({s.tenth})}},
        {31, {ids({s.thirtyFirst}), ids({s.thirtyFirst})}},
        {2, {{""}, {""}}},
    };
    d.open();
    d.pick("dt", march(day));
    d.click("cmdsou");
    QCOMPARE(d.ids(), expected[day].first);
    QCOMPARE(d.window().currentQuery().kind, SalesQuery::Kind::Day);
    d.click("cmdrefresh");
    QCOMPARE(d.ids(), expected[day].second);
    // An empty id marks the blank row, which the label must count as 0 and not as one record.
    QCOMPARE(d.label("lblrecord"), QString::number(expected[day].second.count(QString()) ? 0 : expected[day].second.size()));
    QCOMPARE(d.shop.dialogs.shown.size(), 0);
}

void tst_frmxsjl::rangeSearch_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("dates");
    // Both end days belong to the range and the list runs by date: the 1st appears twice, and the
    // 31st is still included.
    QTest::newRow("month") << march(1) << march(31)
                           << QStringList{"2026/3/1", "2026/3/1", "2026/3/3", "2026/3/10", "2026/3/19", "2026/3/30", "2026/3/31"};
    QTest::newRow("one day") << march(10) << march(10) << QStringList{"2026/3/10"};
    // February is included from its 1st; of March only the two sales on the 1st fall before the
    // end day.
    QTest::newRow("across months") << QDate(2026, 2, 1) << march(2) << QStringList{"2026/2/1", "2026/3/1", "2026/3/1"};
    // A start after the end finds nothing; the two dates are not swapped.
    QTest::newRow("reversed") << march(31) << march(1) << QStringList{""};
}

void tst_frmxsjl::rangeSearch()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, dates);
    Records d;
    MarchSales s(d.shop);
    d.open();
    d.pick("dtp", from);
    d.pick("dtp1", to);
    d.click("cmdsou2");
    // Compared through the date column, because sales on the same day then need no fixed order
    // among themselves.
    QCOMPARE(d.column(1), dates);
    QCOMPARE(d.label("lblrecord"), QString::number(dates == QStringList{""} ? 0 : dates.size()));
}

void tst_frmxsjl::showAllByGoodsNumber()
{
    Records d;
    MarchSales s(d.shop);
    d.open();
    d.click("cmdquan");
    // Four sales of A001 and two each of B002 and C003, grouped by goods number whatever their
    // dates.
    QCOMPARE(d.column(2), QStringList({"A001", "A001", "A001", "A001", "B002", "B002", "C003", "C003"}));
    QCOMPARE(d.totals(), QStringList({"8", "255"}));
}

void tst_frmxsjl::refreshShowsPickedDay()
{
    Records d;
    MarchSales s(d.shop);
    d.open();
    d.pick("dt", march(30));
    // The range is set wider than the single day, so the result shows which picker refresh goes
    // by.
    d.pick("dtp", march(1));
    d.pick("dtp1", march(31));
    d.click("cmdsou2");
    // The seven March sales and the heading row; the February sale lies outside the range.
    QCOMPARE(d.grid()->rows(), 8);
    d.click("cmdrefresh");
    // Refresh drops the range and lists the day in dt, so only the sale on the 30th with its
    // profit of 8 remains.
    QCOMPARE(d.ids(), ids({s.thirtieth}));
    QCOMPARE(d.totals(), QStringList({"1", "8"}));
}

void tst_frmxsjl::deleteRecord_data()
{
    QTest::addColumn<int>("sales");
    QTest::addColumn<int>("row");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("totalsAfter");
    QTest::newRow("only record") << 1 << 1 << Answer::Yes << QStringList{"0", "0"};
    // The three profits are 1.5, 2.25 and 4, together 7.75; without the second the total is 5.5.
    QTest::newRow("one of three") << 3 << 2 << Answer::Yes << QStringList{"2", "5.5"};
    QTest::newRow("declined") << 3 << 2 << Answer::No << QStringList{"3", "7.75"};
}

// The record goes from table and grid; the goods' stock is not given back.
void tst_frmxsjl::deleteRecord()
{
    QFETCH(int, sales);
    QFETCH(int, row);
    QFETCH(Answer, answer);
    QFETCH(QStringList, totalsAfter);
    Records d;
    // Gives A001 a stock of 7, against which the last check finds out whether deleting a sale
    // touched it.
    d.shop.addGoods("A001", 7, 10);
    const double profits[] = {1.5, 2.25, 4.0};
    QList<qint64> numbers;
    for (int i = 0; i < sales; ++i)
        numbers << AddSale(d.shop, march(1), "A001", profits[i]);
    d.open();
    // Rows count from 1 below the headings, so the record in this row is numbers[row - 1].
    d.grid()->setCurrentRow(row);
    // The answer has to be waiting before the click, since the question is asked and answered
    // while the click is handled.
    d.shop.dialogs.answers = {answer};
    d.click("cmdDel");

    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown[0].text, QStringLiteral("您确实要删除这条记录吗？"));
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::Question);
    QCOMPARE(d.shop.dialogs.shown[0].buttons, MessageButtons::YesNo);
    const bool deleted = answer == Answer::Yes;
    QCOMPARE(d.shop.scalar("select count(*) from xiaoshoujilu where XID = ?", {numbers[row - 1]}).toInt(), deleted ? 0 : 1);
    // Deleting the only record still leaves 2 rows, the headings and the blank one. Deleting one
    // of three leaves 3, and declining leaves 4.
    QCOMPARE(d.grid()->rows(), deleted && sales == 1 ? 2 : sales + (deleted ? 0 : 1));
    QCOMPARE(d.ids().contains(QString::number(numbers[row - 1])), !deleted);
    QCOMPARE(d.totals(), totalsAfter);
    QCOMPARE(d.stock("A001").toDouble(), 7.0);
}

void tst_frmxsjl::deleteRefusedOnBlankRow()
{
    Records d;
    d.open();
    // Nothing but the blank row is there to delete, so a plain message with an OK button takes the
    // place of the yes/no question.
    d.click("cmdDel");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown[0].text, QStringLiteral("没有可以删除的记录。"));
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(d.shop.dialogs.shown[0].buttons, MessageButtons::Ok);
}

void tst_frmxsjl::deletedStaysGone()
{
    Records d;
    const qint64 a = AddSale(d.shop, march(1), "A001", 1.0);
    const qint64 b = AddSale(d.shop, march(1), "B002", 2.0);
    d.open();
    d.pick("dt", march(1));
    d.click("cmdsou");
    // The search orders by goods number, so row 1 is the A001 sale, a.
    d.grid()->setCurrentRow(1);
    d.click("cmdDel");
    QCOMPARE(d.ids(), ids({b}));
    QCOMPARE(d.window().currentQuery().kind, SalesQuery::Kind::Day); // a delete keeps the query
    // The export reads the table again, so it would bring the record back if it had gone from the
    // grid only.
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    QCOMPARE(d.exportedIds(), ids({b}));
    d.click("cmdrefresh");
    QCOMPARE(d.ids(), ids({b}));
    // The widest list comes last: it is not limited to a day, so the record cannot be hidden by a
    // search.
    d.click("cmdquan");
    QVERIFY(!d.ids().contains(QString::number(a)));
}

// The export runs the list on show again: its records in its order, whatever was added since.
void tst_frmxsjl::exportRunsCurrentQuery()
{
    Records d;
    MarchSales s(d.shop);
    d.open();
    d.pick("dt", march(1));
    d.click("cmdsou");
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    // Same ids in the same order as the grid, which after the day search is by goods number.
    QCOMPARE(d.exportedIds(), d.ids());
    const QStringList lines = ExportedLines(d.exportPath());
    // A ten-column table has 6 lines of opening, 3 for each of 10 headings and 1 more, then 32 for
    // each record and 1 to close: 6 + 30 + 1 + 64 + 1 = 102. ExportedColumn steps through the file
    // by the same figures.
    QCOMPARE(lines.size(), 6 + 30 + 1 + 2 * 32 + 1);
    QCOMPARE(ExportedColumn(lines, 10, 3), d.column(3));

    // A000 sorts ahead of A001, so the new sale must lead the second export, although it has the
    // highest record number.
    const qint64 later = AddSale(d.shop, march(1), "A000", 1.0);
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    QCOMPARE(d.exportedIds(), ids({later, s.firstB, s.first}));
    QCOMPARE(d.ids(), ids({s.firstB, s.first})); // the grid stays as it was
}

void tst_frmxsjl::exportDialogAndMessages()
{
    Records d;
    CursorDialogs dialogs;
    // From here on the window's dialogs go to this object, so file names are scripted on it and
    // messages read from it, not from d.shop.dialogs.
    d.shop.ctx.dialogs = &dialogs;
    AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");

    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const FileDialogSpec spec = dialogs.fileDialogs[0];
    QCOMPARE(spec.title, QStringLiteral("输出HTML文件至"));
    // The folder field carries the full path of the suggested file, not just its directory.
    QCOMPARE(spec.folder, QDir(d.shop.folder()).filePath("Export.html"));
    QCOMPARE(spec.filter, QStringLiteral("Export Files(*.html)"));
    QCOMPARE(spec.defaultSuffix, QStringLiteral("htm"));
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].text, QStringLiteral("转成HTML文件成功!"));
    QCOMPARE(dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(dialogs.shown[0].icon, MessageIcon::Exclamation);
    QCOMPARE(dialogs.cursors, QList<Qt::CursorShape>{Qt::WaitCursor}); // the hourglass until it is dismissed
    // The override cursor must be taken off again once the message is closed, or the whole
    // application would keep the hourglass.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(d.exportedIds(), QStringList{"1"});
}

void tst_frmxsjl::exportCancelled()
{
    Records d;
    AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    d.click("cmddaochu"); // no file name: the dialog was cancelled
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown[0].text, QStringLiteral("您取消了转成HTML文件的动作!"));
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("提示信息"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QVERIFY(!QFile::exists(d.exportPath()));
    // Cancelling must restore the pointer as well, like every other way out of the export tested
    // here.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_frmxsjl::exportEmptyKeepsFile()
{
    Records d;
    AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    // Kept as the reference: the second export goes to the same path and must leave these lines as
    // they are.
    const QStringList earlier = ExportedLines(d.exportPath());
    d.pick("dt", march(2));
    // No sales on the 2nd, so the current query now yields no records to export.
    d.click("cmdsou");
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    QCOMPARE(d.shop.dialogs.shown.last().text, QStringLiteral("没有可导出的记录。"));
    QCOMPARE(d.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown.last().icon, MessageIcon::None);
    QCOMPARE(ExportedLines(d.exportPath()), earlier);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_frmxsjl::exportFailureShowsSystemText()
{
    Records d;
    AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString path = QDir(d.shop.folder()).filePath("missing/Export.html");
    d.shop.dialogs.fileNames = {path};
    d.click("cmddaochu");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown[0].icon, MessageIcon::None);
    // The message starts with the path in the platform's own separators, and the reason follows on
    // the next line. The reason's wording depends on the system, so it is not compared.
    QVERIFY2(d.shop.dialogs.shown[0].text.startsWith(QDir::toNativeSeparators(path) + "\n"),
             qPrintable(d.shop.dialogs.shown[0].text));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(d.window().isVisible());
}

void tst_frmxsjl::exportAnswers_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << 2 << true << true;
    QTest::newRow("cancelled") << 2 << false << false;
    QTest::newRow("no records") << 0 << true << false;
}

// Yes only when the file was written.
void tst_frmxsjl::exportAnswers()
{
    QFETCH(int, records);
    QFETCH(bool, named);
    QFETCH(bool, written);
    Records d;
    for (int i = 0; i < records; ++i)
        AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    if (named)
        d.shop.dialogs.fileNames = {d.exportPath()};
    // The export is called directly, since a click on the button would not give back its return
    // value.
    const ResultSet sales = RunSalesQuery(d.shop.db(), SalesQuery::all());
    QCOMPARE(ExportResultToHtml(d.shop.ctx, &d.window(), ResultRows(sales)), written);
    QCOMPARE(QFile::exists(d.exportPath()), written);
    // Success, cancelling and an empty list each report themselves with exactly one message.
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
}

void tst_frmxsjl::progressOffersCancel()
{
    Records d;
    d.open();
    // With 0 as the second argument the dialog appears at the first look, at record 256.
    ExportProgress progress(&d.window(), 0);
    QVERIFY(progress.keepGoing(255));
    QVERIFY(!progress.dialog()); // looked at every 256 records only
    QVERIFY(progress.keepGoing(256));
    QVERIFY(progress.dialog());
    QVERIFY(progress.dialog()->isVisible());
    auto* cancel = progress.dialog()->findChild<QPushButton*>();
    QVERIFY(cancel);
    // The click by itself stops nothing; the writer learns of it from the next keepGoing that
    // looks, here at 512.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!progress.keepGoing(512));

    ExportProgress slow(&d.window(), 60000);
    // Same record count as above, but the large second argument holds the dialog back, so a short
    // export shows none.
    QVERIFY(slow.keepGoing(256));
    QVERIFY(!slow.dialog());
}

// Read from the engine row by row, a list writes what the same list held in the grid writes,
// and a stop ends the reading there.
void tst_frmxsjl::streamedLikeHeld()
{
    Records d;
    MarchSales s(d.shop);
    // Only the date and goods number are given, so this record brings nulls into the comparison;
    // they are exported as the word Null.
    d.shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo) values ('2026-03-05', 'N001')"));
    QTemporaryDir dir;
    const SalesQuery all = SalesQuery::all();
    const ResultSet held = RunSalesQuery(d.shop.db(), all);
    QCOMPARE(WriteHtmlFile(dir.filePath("held.html"), ResultRows(held)), HtmlOutcome::Written);
    QCOMPARE(WriteHtmlFile(dir.filePath("streamed.html"), QueryRows(d.shop.db(), all.sql(), all.params())),
             HtmlOutcome::Written);
    // Both files come from the same query, so any difference lies in how the rows were read.
    QCOMPARE(ExportedLines(dir.filePath("streamed.html")), ExportedLines(dir.filePath("held.html")));
    QVERIFY(ExportedLines(dir.filePath("streamed.html")).contains("&nbspNull&nbsp"));

    qint64 seen = 0;
    QCOMPARE(WriteHtmlFile(dir.filePath("stopped.html"), QueryRows(d.shop.db(), all.sql(), all.params()),
                           [&seen](qint64 records) {
                               seen = records;
                               // True for records 1 and 2, false at 3, so the writer stops there
                               // with six of the nine records unread.
                               return records < 3;
                           }),
             HtmlOutcome::Cancelled);
    // A further call after the refusal would have raised this above 3.
    QCOMPARE(seen, 3);
    // A stopped export leaves no partial file behind.
    QVERIFY(!QFile::exists(dir.filePath("stopped.html")));
}

// Names with markup, quotes, an emoji or great length are listed and exported unchanged.
void tst_frmxsjl::badNamesKept()
{
    Records d;
    const QStringList names = {"<b>粗</b>", "a&b", "O'Neil \"x\"", "衣😀服", QString(10000, u'长')};
    for (const QString& name : names)
        AddSale(d.shop, march(1), "A001", 1.0, name);
    d.open();
    // All sales share a day and goods number, and the opening list goes by record number, so the
    // names stand in the order they were added.
    QCOMPARE(d.column(3), names);
    d.shop.dialogs.fileNames = {d.exportPath()};
    d.click("cmddaochu");
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("转成HTML文件成功!"));
    // ExportedColumn undoes the escapes before comparing. GBK has no code for the emoji, so it can
    // come back only if it was written as a numeric character reference.
    QCOMPARE(ExportedColumn(ExportedLines(d.exportPath()), 10, 3), names);
}

void tst_frmxsjl::clickOpensDetail()
{
    for (const bool withRecord : {true, false}) {
        Records d;
        if (withRecord)
            AddSale(d.shop, march(1), "A001", 1.0);
        d.open();
        // Starts as a text no box would show, so a view that never opened is told apart from one
        // showing an empty record number.
        QString shown = QStringLiteral("nothing");
        // Set up before the click, because a modal window holds up the click until it closes; the
        // handler reads the box and then closes the view.
        WhenModalOpens<QWidget>(
            [&](QWidget& view) {
                shown = view.findChild<QLineEdit*>(QStringLiteral("txt(0)"))->text();
                view.close();
            },
            QStringLiteral("frmlookxs"));
        const QRect cell = d.grid()->visualRect(d.grid()->model()->index(0, 2));
        QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(shown, withRecord ? QStringLiteral("1") : QString());
        // One record or the blank row, plus the headings: looking at the detail leaves the list as
        // it was.
        QCOMPARE(d.grid()->rows(), 2);
    }
}

void tst_frmxsjl::failedStatementKeepsWindow()
{
    Records d;
    AddSale(d.shop, march(1), "A001", 1.0);
    d.open();
    QCOMPARE(d.totals(), QStringList({"1", "1"}));
    // Renaming the table after the window has opened makes the next query fail, while the grid
    // still holds the earlier result.
    d.shop.db().exec(QStringLiteral("alter table xiaoshoujilu rename to gone"));
    d.click("cmdquan");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    // The message names the table that could not be found, so the database's own error text
    // reaches the user.
    QVERIFY2(d.shop.dialogs.shown[0].text.contains("xiaoshoujilu"), qPrintable(d.shop.dialogs.shown[0].text));
    // A statement that cannot start leaves the list, and the totals agree with it.
    QCOMPARE(d.ids(), QStringList{"1"});
    QCOMPARE(d.totals(), QStringList({"1", "1"}));
    QVERIFY(d.window().isVisible());
}

QTEST_MAIN(tst_frmxsjl)
#include "tst_frmxsjl.moc"
