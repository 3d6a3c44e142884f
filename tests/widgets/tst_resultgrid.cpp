/*
 * Exercises the result grid with real statements on a TestShop database and checks it in grid
 * rows, in the Qt model and in the view's headers. A test usually adds goods, loads a statement
 * through LoadGrid, changes the grid or the table behind it, and reads the cells back. Grid row r
 * is model row r - 1, because the header is row 0 of the grid but no row of the model. A grid
 * without records still has one blank row, so it counts two rows. The reload test also watches the
 * grid from inside a running statement, through two variables at file level.
 */
#include "Columns.h"
#include "DbError.h"
#include "GridReaders.h"
#include "ResultGrid.h"
#include "TestShop.h"
#include "sqlcipher/DataFile.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <memory>

// The grid as the windows address it: row 0 the header, records from row 1, column 0 the key.
class tst_resultgrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyResultShowsHeaderAndBlankRow();
    void rowsCountTheHeader_data();
    void rowsCountTheHeader();
    void cellText_data();
    void cellText();
    void nextLoadLeavesNothingBehind_data();
    void nextLoadLeavesNothingBehind();
    void statementOrderKept_data();
    void statementOrderKept();
    void removeRow_data();
    void removeRow();
    void removingEveryRecordLeavesBlankRow();
    void replaceRowRewritesOneRecord();
    void clicksReportGridRows();
    void replaceRow_data();
    void replaceRow();
    void replaceRowRefusesOtherFields();
    void reloadFreesShownListFirst_data();
    void reloadFreesShownListFirst();
    void moreRowsThan16Bits();
    void textsRepeatedDownAColumn();

private:
    void addThreeGoods();
    QStringList column(int field) const;

    std::unique_ptr<TestShop> shop_;
    std::unique_ptr<ResultGrid> grid_;
};

namespace {

// The order by hNo fixes the places: with the goods of addThreeGoods, A1, B2 and C3 are grid rows
// 1, 2 and 3.
const QString allGoods = QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin order by hNo");
const QString noGoods = QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin where hNo=''");
constexpr int noColumn = 2; // 货品编号 in GoodsGridColumns

// The rows a grid shows at the moment a statement reads its first row, through an SQL
// function the statement calls on every row: seen(x) gives x.
const ResultGrid* watchedGrid = nullptr;
// -1 means that no row has been read yet. It must be set back before each watched load, because it
// outlives a single test row.
int rowsAtFirstRead = -1;
// Notes the row count on its first call only; later calls find a value of 0 or more and leave it.
// It needs variables at file level because it is registered as a plain function, which cannot
// carry a grid of its own. The value comes back as text, so a condition on seen(x) acts as one on
// x.
QString noteRows(const QVariant& value)
{
    if (rowsAtFirstRead < 0 && watchedGrid)
        rowsAtFirstRead = watchedGrid->rows();
    return value.toString();
}

} // namespace

void tst_resultgrid::initTestCase()
{
    PinTestLocale();
}

// Qt Test calls this before every test function and again before each of its data rows, so goods
// and grid state do not carry over from one row to the next.
void tst_resultgrid::init()
{
    shop_ = std::make_unique<TestShop>();
    grid_ = std::make_unique<ResultGrid>();
    grid_->resize(700, 300);
    // Checks every reset and removal against what the model then reports.
    new QAbstractItemModelTester(grid_->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, grid_.get());
}

// Takes things down in the reverse order of init: the grid first, and with it the model tester
// that it owns, then the shop with the database.
void tst_resultgrid::cleanup()
{
    grid_.reset();
    shop_.reset();
}

// The last argument is the entry price; replaceRow_data expects these 10, 20 and 30 in column 8.
void tst_resultgrid::addThreeGoods()
{
    shop_->addGoods(QStringLiteral("A1"), 5, 10);
    shop_->addGoods(QStringLiteral("B2"), 6, 20);
    shop_->addGoods(QStringLiteral("C3"), 7, 30);
}

// The texts of one field from row 1 down.
QStringList tst_resultgrid::column(int field) const
{
    return GridColumn(*grid_, field);
}

void tst_resultgrid::emptyResultShowsHeaderAndBlankRow()
{
    LoadGrid(*grid_, shop_->db().query(noGoods));
    QCOMPARE(grid_->rows(), 2);
    QCOMPARE(grid_->columns(), 10);
    const QStringList header = {"HID", "货品类别", "货品编号", "货品名称", "货品规格", "货品单位", "货品品牌",
                                "货品数量", "入库价格", "备注"};
    for (int c = 0; c < header.size(); ++c) {
        QCOMPARE(grid_->cellText(0, c), header[c]);
        // The header texts can be read in two ways, as grid row 0 and as the model's horizontal
        // header, and both must agree.
        QCOMPARE(grid_->model()->headerData(c, Qt::Horizontal).toString(), header[c]);
        QCOMPARE(grid_->cellText(1, c), QString());
    }
    // The blank row is the current one but is not selected, so a window must not take a current
    // row as proof of a record.
    QCOMPARE(grid_->currentRow(), 1);
    QVERIFY(!grid_->selectionModel()->hasSelection());
}

// The count is the header plus the records, with the blank row standing in for a missing record: 0
// goods give 2 rows, 1 good also gives 2, and 2 goods give 3. The row count alone therefore cannot
// tell an empty result from a single record.
void tst_resultgrid::rowsCountTheHeader_data()
{
    QTest::addColumn<int>("goods");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << 0 << 2;
    QTest::newRow("one") << 1 << 2;
    QTest::newRow("two") << 2 << 3;
}

void tst_resultgrid::rowsCountTheHeader()
{
    QFETCH(int, goods);
    QFETCH(int, rows);
    for (int i = 0; i < goods; ++i)
        shop_->addGoods(QStringLiteral("G%1").arg(i), 1, 1);
    LoadGrid(*grid_, shop_->db().query(allGoods));
    QCOMPARE(grid_->rows(), rows);
    // An empty key is how a window tells the blank row from a record.
    QCOMPARE(grid_->cellText(1, 0).isEmpty(), goods == 0);
    QCOMPARE(grid_->cellText(1, noColumn), goods ? QStringLiteral("G0") : QString());
}

void tst_resultgrid::cellText_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // A null number must show as empty text and not as 0, which would read like a real value.
    QTest::newRow("null") << "REAL" << QVariant() << "";
    QTest::newRow("null text") << "TEXT" << QVariant() << "";
    QTest::newRow("placeholder remark") << "TEXT" << QVariant(QStringLiteral("有待添加中...")) << "有待添加中...";
    QTest::newRow("price with fraction") << "REAL" << QVariant(12.5) << "12.5";
    QTest::newRow("whole value") << "REAL" << QVariant(15.0 * 20.0) << "300";
    // SQLite turns an integer into floating point when it is stored in a REAL column, so 300 comes
    // back as 300.0 and must still show without a fraction.
    QTest::newRow("whole value stored as integer") << "REAL" << QVariant(300) << "300";
    // In double arithmetic 0.1 * 3 is 0.30000000000000004. The grid has to round it for display
    // and not print every digit.
    QTest::newRow("three tenths") << "REAL" << QVariant(0.1 * 3) << "0.3";
    QTest::newRow("key") << "INTEGER" << QVariant(42) << "42";
    // Month and day are shown without leading zeros, unlike the clock text of the main window.
    QTest::newRow("date") << "DATE" << QVariant(QDate(2024, 3, 5)) << "2024/3/5";
}

void tst_resultgrid::cellText()
{
    QFETCH(QString, declared);
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    // The column type is put into the statement because it takes part in the result: it decides
    // how SQLite stores the value.
    shop_->db().exec(QStringLiteral("create temp table cell (k INTEGER, v %1)").arg(declared));
    shop_->db().exec(QStringLiteral("insert into cell values (1, ?)"), {stored});
    LoadGrid(*grid_, shop_->db().query(QStringLiteral("select k as 编号, v as 值 from cell")));
    QCOMPARE(grid_->cellText(1, 1), shown);
    // The model's own text is checked as well, since that is what the view paints: model cell (0,
    // 1) is grid cell (1, 1).
    QCOMPARE(grid_->model()->index(0, 1).data().toString(), shown);
}

void tst_resultgrid::nextLoadLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("next");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    // The replacement works on a copy, as QString::replace changes the string it is called on, and
    // slips the condition in before the order clause.
    QTest::newRow("fewer records") << QString(allGoods).replace("order by", "where hNo = 'B2' order by") << 2 << 10;
    QTest::newRow("no records") << noGoods << 2 << 10;
    QTest::newRow("fewer fields") << "select hNo as 货品编号 from Huopin where hNo = 'C3'" << 2 << 1;
}

void tst_resultgrid::nextLoadLeavesNothingBehind()
{
    QFETCH(QString, next);
    QFETCH(int, rows);
    QFETCH(int, columns);
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    // Puts the current row where the next result has none: each of the following loads ends at row
    // 1, so a kept row 3 would point past the end.
    grid_->setCurrentRow(3);
    LoadGrid(*grid_, shop_->db().query(next));
    QCOMPARE(grid_->rows(), rows);
    QCOMPARE(grid_->columns(), columns);
    QCOMPARE(grid_->verticalHeader()->count(), rows - 1); // what the view lays out
    QCOMPARE(grid_->horizontalHeader()->count(), columns);
    // With two rows, row 2 is the first past the end, and the next line reads the first column
    // past the end. Both must give empty text, not what the longer or wider list had there.
    QCOMPARE(grid_->cellText(2, 0), QString());
    QCOMPARE(grid_->cellText(1, columns), QString());
    QCOMPARE(grid_->currentRow(), 1);
}

void tst_resultgrid::statementOrderKept_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("by number") << "hNo" << QStringList{"A1", "B2", "C3"};
    QTest::newRow("by number descending") << "hNo desc" << QStringList{"C3", "B2", "A1"};
    QTest::newRow("by price") << "hRukujia" << QStringList{"B2", "C3", "A1"};
}

void tst_resultgrid::statementOrderKept()
{
    QFETCH(QString, order);
    QFETCH(QStringList, numbers);
    // The goods go in as C3, A1, B2, which matches none of the expected orders. A grid that showed
    // them in order of insertion would fail every row.
    shop_->addGoods(QStringLiteral("C3"), 1, 8);
    shop_->addGoods(QStringLiteral("A1"), 1, 9);
    shop_->addGoods(QStringLiteral("B2"), 1, 7.5);
    LoadGrid(*grid_, shop_->db().query(QStringLiteral("select ") + GoodsGridColumns + " from Huopin order by " + order));
    QCOMPARE(column(noColumn), numbers);
}

// The current row follows its record. Removing row 1 while row 3 is current leaves that record at
// row 2; removing a row below changes nothing. If the current row itself goes, the next record
// moves into its place, and after the last one the row above becomes current. With three records
// the valid rows are 1 to 3, so 0 and 4 are both ignored.
void tst_resultgrid::removeRow_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("currentAfter");
    QTest::newRow("current middle row") << 2 << 2 << QStringList{"A1", "C3"} << 2;
    QTest::newRow("current last row") << 3 << 3 << QStringList{"A1", "B2"} << 2;
    QTest::newRow("row above current") << 3 << 1 << QStringList{"B2", "C3"} << 2;
    QTest::newRow("row below current") << 1 << 2 << QStringList{"A1", "C3"} << 1;
    QTest::newRow("header row ignored") << 2 << 0 << QStringList{"A1", "B2", "C3"} << 2;
    QTest::newRow("row past the end ignored") << 2 << 4 << QStringList{"A1", "B2", "C3"} << 2;
}

void tst_resultgrid::removeRow()
{
    QFETCH(int, current);
    QFETCH(int, removed);
    QFETCH(QStringList, left);
    QFETCH(int, currentAfter);
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    grid_->setCurrentRow(current);
    // The table changes behind the grid; removing a row must not show it.
    shop_->addGoods(QStringLiteral("D4"), 1, 1);
    grid_->removeRow(removed);
    QCOMPARE(column(noColumn), left);
    QCOMPARE(grid_->rows(), int(left.size()) + 1);
    QCOMPARE(grid_->currentRow(), currentAfter);
    QCOMPARE(grid_->selectionModel()->selectedRows().size(), 1);
    // The view's selection counts in model rows, one less than the grid: grid row 2 is selected as
    // model row 1.
    QCOMPARE(grid_->selectionModel()->selectedRows().first().row(), currentAfter - 1);
}

void tst_resultgrid::removingEveryRecordLeavesBlankRow()
{
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    // The counts go 4, 3, 2. The last removal takes away the only record but the count stays at 2,
    // because the blank row takes its place.
    for (int left = 3; left > 0; --left) {
        QCOMPARE(grid_->rows(), left + 1);
        grid_->removeRow(grid_->currentRow());
    }
    QCOMPARE(grid_->rows(), 2);
    QCOMPARE(grid_->currentRow(), 1);
    QVERIFY(!grid_->selectionModel()->hasSelection());
    QCOMPARE(grid_->cellText(0, noColumn), QStringLiteral("货品编号"));
    for (int c = 0; c < grid_->columns(); ++c)
        QCOMPARE(grid_->cellText(1, c), QString());
    QCOMPARE(grid_->model()->index(0, noColumn).data().toString(), QString());
    QCOMPARE(grid_->verticalHeader()->count(), 1); // the view still has the blank row
    grid_->removeRow(1); // the blank row is no record
    QCOMPARE(grid_->rows(), 2);
}

void tst_resultgrid::replaceRowRewritesOneRecord()
{
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    // The current row is set on another record than the one replaced, to show that rewriting row 2
    // does not move it.
    grid_->setCurrentRow(3);
    shop_->db().exec(QStringLiteral("update Huopin set hNo = 'B2-new', hNum = 0.5 where hNo = 'B2'"));
    grid_->replaceRow(2, shop_->db().query(QStringLiteral("select ") + GoodsGridColumns
                                               + QStringLiteral(" from Huopin where hNo = 'B2-new'")));
    QCOMPARE(column(noColumn), (QStringList{"A1", "B2-new", "C3"}));
    QCOMPARE(grid_->cellText(2, 7), QStringLiteral("0.5"));
    QCOMPARE(grid_->currentRow(), 3);
    // The statement returns three records, which a valid row would refuse with an exception. Here
    // the row number is out of range, and the call has to do nothing, without an exception.
    grid_->replaceRow(0, shop_->db().query(allGoods)); // the header is no record
    grid_->replaceRow(9, shop_->db().query(allGoods));
    QCOMPARE(column(noColumn), (QStringList{"A1", "B2-new", "C3"}));
}

void tst_resultgrid::clicksReportGridRows()
{
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QSignalSpy clicked(grid_.get(), &ResultGrid::rowClicked);
    QSignalSpy doubleClicked(grid_.get(), &ResultGrid::rowDoubleClicked);
    // visualRect gives viewport coordinates, so the clicks are sent to the viewport and not to the
    // grid itself. Model row 2 must be reported as grid row 3.
    const QPoint third = grid_->visualRect(grid_->model()->index(2, noColumn)).center();
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().first().toInt(), 3);
    QCOMPARE(grid_->currentRow(), 3);
    const QPoint first = grid_->visualRect(grid_->model()->index(0, 0)).center();
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, first);
    // A simulated double click also contains ordinary presses and releases, so the number of click
    // signals is left open and only the last one is looked at; the double click itself must come
    // exactly once.
    QCOMPARE(clicked.last().first().toInt(), 1);
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(doubleClicked.first().first().toInt(), 1);
    QCOMPARE(grid_->currentRow(), 1);
}

void tst_resultgrid::replaceRow_data()
{
    QTest::addColumn<QString>("change"); // what happens to B2 behind the grid
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("prices");
    QTest::newRow("edited") << "update" << 2 << QStringList{"A1", "B2-新", "C3"} << QStringList{"10", "12.5", "30"};
    QTest::newRow("price emptied") << "null" << 2 << QStringList{"A1", "B2", "C3"} << QStringList{"10", "", "30"};
    // The statement then finds no record under the key, and the grid answers by dropping the row.
    // C3 moves up to row 2, which is why the current row is still 2 at the end.
    QTest::newRow("deleted meanwhile") << "delete" << 2 << QStringList{"A1", "C3"} << QStringList{"10", "30"};
    // The table does change in this row and the next, but the grid keeps showing the old values,
    // as no valid row was named.
    QTest::newRow("header row ignored") << "update" << 0 << QStringList{"A1", "B2", "C3"} << QStringList{"10", "20", "30"};
    QTest::newRow("row past the end ignored") << "update" << 4 << QStringList{"A1", "B2", "C3"}
                                              << QStringList{"10", "20", "30"};
}

// The way a window shows one record edited elsewhere: that record read again by its key.
void tst_resultgrid::replaceRow()
{
    QFETCH(QString, change);
    QFETCH(int, row);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, prices);
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    grid_->setCurrentRow(2);
    // The key is read before the change: hNo may become B2-新, while ID still finds the same
    // record.
    const QString id = grid_->cellText(2, 0);
    if (change == u"update")
        shop_->db().exec(QStringLiteral("update Huopin set hNo = 'B2-新', hRukujia = 12.5 where ID = ?"), {id});
    if (change == u"null")
        shop_->db().exec(QStringLiteral("update Huopin set hRukujia = null where ID = ?"), {id});
    if (change == u"delete")
        shop_->db().exec(QStringLiteral("delete from Huopin where ID = ?"), {id});
    shop_->addGoods(QStringLiteral("A0"), 1, 1); // must not show: only the one record is read
    grid_->replaceRow(row, shop_->db().query(QStringLiteral("select ") + GoodsGridColumns
                                                 + QStringLiteral(" from Huopin where ID = ?"), {id}));
    QCOMPARE(column(noColumn), numbers);
    QCOMPARE(column(8), prices); // 入库价格
    QCOMPARE(grid_->currentRow(), 2);
    QCOMPARE(grid_->selectionModel()->selectedRows().size(), 1);
}

// Two results are refused for a valid row: one with other fields than the grid shows, and one with
// the right fields but three records instead of at most one. Both are errors of the calling code,
// hence ProgrammingError, and both must leave the list as it was.
void tst_resultgrid::replaceRowRefusesOtherFields()
{
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, grid_->replaceRow(1, shop_->db().query(QStringLiteral("select hNo from Huopin "
                                                                                            "where hNo = 'B2'"))));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, grid_->replaceRow(1, shop_->db().query(allGoods)));
    QCOMPARE(column(noColumn), (QStringList{"A1", "B2", "C3"}));
}

// The three rows stand for success, failure before the list is freed and failure after it. In the
// last statement the subtraction gives the smallest 64-bit integer; it has no positive
// counterpart, so SQLite's abs() reports an overflow when it is computed. Preparing that statement
// still succeeds, which is what puts the failure so late.
void tst_resultgrid::reloadFreesShownListFirst_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rowsAfter"); // -1: the statement fails
    QTest::addColumn<QString>("firstAfter");
    QTest::newRow("query succeeds") << QStringLiteral("select ") + GoodsGridColumns
                                           + QStringLiteral(" from Huopin where seen(hNo) <> '' order by hNo")
                                    << 4 << "A1";
    QTest::newRow("statement cannot start") << "select * from nosuch" << -1 << "A1";
    // Overflows only when the first row is computed, after the list was freed.
    QTest::newRow("statement fails while reading")
        << "select abs(-9223372036854775807 - 1) from Huopin" << -1 << "";
}

// A re-load never holds the list shown and the new result together: the list goes once the
// new statement has been prepared and bound, before its first row. A statement that cannot
// start leaves the list; one that fails later leaves the old header over one blank row.
// Either way the engine's error goes on to the window.
void tst_resultgrid::reloadFreesShownListFirst()
{
    QFETCH(QString, sql);
    QFETCH(int, rowsAfter);
    QFETCH(QString, firstAfter);
    addThreeGoods();
    LoadGrid(*grid_, shop_->db().query(allGoods));
    grid_->setCurrentRow(3);
    shop_->db().dataFile().addTextFunction("seen", noteRows);
    watchedGrid = grid_.get();
    rowsAtFirstRead = -1;
    int rowsWhilePreparing = -1;
    // LoadGrid is given a function here and not a finished query, so it can run the preparation
    // while the old list is still there. The count is taken after prepare has returned and before
    // LoadGrid gets the query.
    const auto reload = [&] {
        LoadGrid(*grid_, [&] {
            Query next = shop_->db().prepare(sql);
            rowsWhilePreparing = grid_->rows();
            return next;
        });
    };
    if (rowsAfter < 0) {
        QVERIFY_THROWS_EXCEPTION(DbError, reload());
    } else {
        reload();
        QCOMPARE(rowsWhilePreparing, 4); // the old list was still there once the statement was ready
        // Two rows are the header and the blank row, so the three old records were already
        // released when the engine computed its first value.
        QCOMPARE(rowsAtFirstRead, 2); // and gone while the new one was read
    }
    // The function stays registered with the database, so the pointer is cleared to keep it from
    // looking at this grid later.
    watchedGrid = nullptr;
    // An empty firstAfter marks the late failure, with the header over a blank row. In the other
    // two rows there are three records under the header, either newly read or left from before.
    QCOMPARE(grid_->rows(), firstAfter.isEmpty() ? 2 : 4);
    QCOMPARE(grid_->columns(), 10);
    QCOMPARE(grid_->cellText(0, noColumn), QStringLiteral("货品编号"));
    QCOMPARE(grid_->cellText(1, noColumn), firstAfter);
}

void tst_resultgrid::moreRowsThan16Bits()
{
    LoadGrid(*grid_, shop_->db().query(QStringLiteral(
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 70000) "
                         "select i as 编号, 'x' || i as 名称 from n")));
    // 70000 records and the header lie well above 65535, the largest unsigned 16-bit number, so a
    // row number cut to 16 bits anywhere on the way would show.
    QCOMPARE(grid_->rows(), 70001);
    QCOMPARE(grid_->cellText(70000, 1), QStringLiteral("x70000"));
    grid_->setCurrentRow(70000);
    QCOMPARE(grid_->currentRow(), 70000);
    grid_->removeRow(40000);
    QCOMPARE(grid_->rows(), 70000);
    // Record 40001 moves up into the freed row 40000, and the current row goes from 70000 to 69999
    // with its record.
    QCOMPARE(grid_->cellText(40000, 0), QStringLiteral("40001"));
    QCOMPARE(grid_->currentRow(), 69999);
}

// Repeated texts are shared while reading; a column with many different texts stops
// sharing part way down, and every cell must still read as stored.
void tst_resultgrid::textsRepeatedDownAColumn()
{
    // The 2000 records are numbered from 0 to 1999. The second column runs through 700 different
    // texts and then repeats, so record 1400 reads c0 again in grid row 1401. The third column has
    // one text, an empty text and a null in turn.
    LoadGrid(*grid_, shop_->db().query(QStringLiteral(
                         "with recursive n(i) as (select 0 union all select i + 1 from n where i < 1999) "
                         "select i as 编号, 'c' || (i % 700) as 款式, "
                         "case i % 3 when 0 then '男装' when 1 then '' else null end as 类别 from n")));
    QCOMPARE(grid_->rows(), 2001);
    for (int i = 0; i < 2000; ++i) {
        QCOMPARE(grid_->cellText(i + 1, 1), QStringLiteral("c%1").arg(i % 700));
        // Empty text and null are expected to read alike, so a shared text must not slip into the
        // cells between two occurrences of 男装.
        QCOMPARE(grid_->cellText(i + 1, 2), i % 3 == 0 ? QStringLiteral("男装") : QString());
    }
}

QTEST_MAIN(tst_resultgrid)
#include "tst_resultgrid.moc"
