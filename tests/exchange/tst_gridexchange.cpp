// The right-click menu every list's grid has: export to Excel and CSV, copy.
#include "DbError.h"
#include "GridExchange.h"
#include "GridReaders.h"
#include "ResultGrid.h"
#include "PythonReaders.h"
#include "WindowDriver.h"
#include "frmchahuo.h"
#include "frmchakanku.h"
#include "frmjhjl.h"
#include "frmtongji.h"
#include "frmuser.h"
#include "frmxiugai.h"
#include "frmxsjl.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

namespace {

// A demo shop with the grid menu; the list windows are made on it one by one.
struct ListShop {
    ListShop() : shop(true), menu(shop.ctx) {}
    TestShop shop;
    GridExchange menu;
    std::unique_ptr<QDialog> window;

    template <class W>
    ResultGrid& open()
    {
        window = std::make_unique<W>(shop.ctx);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("window %s was never exposed", qPrintable(window->objectName()));
        // The goods lists open empty until the operator asks for every goods.
        if (auto* all = window->findChild<QAbstractButton*>(QStringLiteral("cmdQuan")))
            all->click();
        return *window->findChild<ResultGrid*>(QStringLiteral("Grid1"));
    }
    QAction* entry(ResultGrid& grid, const QString& caption)
    {
        for (QAction* a : grid.actions())
            if (a->text() == caption)
                return a;
        qFatal("the grid has no entry %s", qPrintable(caption));
    }
    // Exports the list through the menu into the shop's folder; the file's path.
    QString exportAs(ResultGrid& grid, const QString& caption, const QString& name)
    {
        const QString path = QDir(shop.folder()).filePath(name);
        shop.dialogs.fileNames << path;
        entry(grid, caption)->trigger();
        return path;
    }
};

using Opener = ResultGrid& (ListShop::*)();
const std::pair<const char*, Opener> lists[] = {
    {"goods query", &ListShop::open<frmchahuo>},      {"stock view", &ListShop::open<frmchakanku>},
    {"goods upkeep", &ListShop::open<frmxiugai>},     {"sales records", &ListShop::open<frmxsjl>},
    {"purchase records", &ListShop::open<frmjhjl>},
};

QStringList header(const ResultGrid& grid)
{
    return GridRowCells(grid, 0);
}

const QString excel = QStringLiteral("导出为 Excel…");
const QString csv = QStringLiteral("导出为 CSV…");

} // namespace

class tst_gridexchange : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyListExports_data();
    void everyListExports();
    void exportReadsTheStatementAgain();
    void listHandedOverWhole();
    void cancelledDialogWritesNothing();
    void engineFailureShownAndNothingWritten();
    void copyTakesSelectedRecords();
    void statisticsFiguresExport();
};

void tst_gridexchange::initTestCase()
{
    PinTestLocale();
}

void tst_gridexchange::everyListExports_data()
{
    QTest::addColumn<int>("list");
    for (int i = 0; i < int(std::size(lists)); ++i)
        QTest::newRow(lists[i].first) << i;
}

// The grid's menu, the dialog as the HTML export sets it up, and both files holding the
// header and every record, read back by other readers.
void tst_gridexchange::everyListExports()
{
    QFETCH(int, list);
    ListShop s;
    ResultGrid& grid = (s.*lists[list].second)();
    QCOMPARE(grid.contextMenuPolicy(), Qt::ActionsContextMenu);
    QStringList captions;
    for (QAction* a : grid.actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{excel, csv, QStringLiteral("复制")}));
    const QStringList keys = RecordColumn(grid, 0);
    QVERIFY(!keys.isEmpty());

    const QString xlsxPath = s.exportAs(grid, excel, QStringLiteral("list.xlsx"));
    const FileDialogSpec spec = s.shop.dialogs.fileDialogs.last();
    QCOMPARE(spec.folder, QDir(s.shop.folder()).filePath(s.window->windowTitle() + QStringLiteral(".xlsx")));
    QCOMPARE(spec.filter, QStringLiteral("Excel 工作簿 (*.xlsx)"));
    QCOMPARE(spec.defaultSuffix, QStringLiteral("xlsx"));
    QVERIFY(spec.confirmOverwrite);
    QCOMPARE(s.shop.dialogs.lastText(),
             QStringLiteral("已导出 %1 条记录到 %2").arg(keys.size()).arg(QDir::toNativeSeparators(xlsxPath)));
    const QList<QStringList> xlsx = XlsxTexts(xlsxPath);
    QCOMPARE(xlsx.first(), header(grid));
    QStringList xlsxKeys;
    for (qsizetype r = 1; r < xlsx.size(); ++r)
        xlsxKeys << QString::number(xlsx[r].first().toDouble());
    QCOMPARE(xlsxKeys, keys);

    const QString csvPath = s.exportAs(grid, csv, QStringLiteral("list.csv"));
    QCOMPARE(s.shop.dialogs.fileDialogs.last().defaultSuffix, QStringLiteral("csv"));
    const QList<QStringList> lines = CsvTexts(csvPath);
    QCOMPARE(lines.first(), header(grid));
    QCOMPARE(lines.size(), keys.size() + 1);
    for (qsizetype r = 1; r < lines.size(); ++r)
        QCOMPARE(lines[r].first(), keys[r - 1]);
}

// What another till booked after the list was shown is in the file: the list is read
// again, not copied from the grid.
void tst_gridexchange::exportReadsTheStatementAgain()
{
    ListShop s;
    ResultGrid& grid = s.open<frmchahuo>();
    const int shown = grid.rows() - 1;
    s.shop.addGoods(QStringLiteral("NEW-1"), 2, 3.5, QStringLiteral("新到的货"));
    const QList<QStringList> lines = CsvTexts(s.exportAs(grid, csv, QStringLiteral("goods.csv")));
    QCOMPARE(lines.size(), shown + 2);
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QStringList& l) { return l.contains("新到的货"); }));
    QCOMPARE(grid.rows() - 1, shown); // the grid itself stays as it was
}

// The operators' list is handed to its grid whole; it is written as it is held.
void tst_gridexchange::listHandedOverWhole()
{
    ListShop s;
    ResultGrid& grid = s.open<frmuser>();
    QVERIFY(!grid.statement());
    const QList<QStringList> lines = CsvTexts(s.exportAs(grid, csv, QStringLiteral("users.csv")));
    QCOMPARE(lines.first(), header(grid));
    QCOMPARE(lines.size(), grid.rows());
}

void tst_gridexchange::cancelledDialogWritesNothing()
{
    ListShop s;
    ResultGrid& grid = s.open<frmchakanku>();
    s.shop.dialogs.fileNames << QString();
    s.entry(grid, excel)->trigger();
    QCOMPARE(s.shop.dialogs.fileDialogs.size(), 1);
    QVERIFY(s.shop.dialogs.shown.isEmpty());
    QCOMPARE(QDir(s.shop.folder()).entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.tmp")}, QDir::Files),
             QStringList());
}

// A statement that fails while the list is read again: the engine's text in the shared
// box, an earlier file of that name as it was, the window still there.
void tst_gridexchange::engineFailureShownAndNothingWritten()
{
    ListShop s;
    ResultGrid& grid = s.open<frmjhjl>();
    const QString path = QDir(s.shop.folder()).filePath(QStringLiteral("purchases.xlsx"));
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    s.shop.db().exec(QStringLiteral("drop table jinhuojilu"));
    s.exportAs(grid, excel, QStringLiteral("purchases.xlsx"));
    QCOMPARE(s.shop.dialogs.shown.size(), 1);
    QCOMPARE(s.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QVERIFY2(s.shop.dialogs.lastText().contains(TestShop::missingTableText(QStringLiteral("jinhuojilu"))),
             qPrintable(s.shop.dialogs.lastText()));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    QVERIFY(s.window->isVisible());
}

void tst_gridexchange::copyTakesSelectedRecords()
{
    ListShop s;
    ResultGrid& grid = s.open<frmchakanku>();
    QVERIFY(grid.rows() > 3);
    grid.setCurrentRow(1);
    grid.selectionModel()->select(grid.model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.entry(grid, QStringLiteral("复制"))->trigger();
    const QString expected = GridRowCells(grid, 1).join(u'\t') + u'\n' + GridRowCells(grid, 3).join(u'\t') + u'\n';
    QCOMPARE(QApplication::clipboard()->text(), expected);

    QApplication::clipboard()->clear();
    grid.setCurrentRow(2);
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), GridRowCells(grid, 2).join(u'\t') + u'\n');
}

// The statistics window's charts offer their figures as lists do: the days of the range,
// one line each, and the copy takes the whole table with its titles.
void tst_gridexchange::statisticsFiguresExport()
{
    ListShop s;
    s.window = std::make_unique<frmtongji>(s.shop.ctx);
    s.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get()));
    auto* chart = s.window->findChild<QWidget*>(QStringLiteral("chtsales"));
    QCOMPARE(chart->contextMenuPolicy(), Qt::ActionsContextMenu);
    const auto& stats = static_cast<frmtongji&>(*s.window).statistics();
    const QString path = QDir(s.shop.folder()).filePath(QStringLiteral("figures.csv"));
    s.shop.dialogs.fileNames << path;
    chart->actions().at(1)->trigger();
    const QList<QStringList> lines = CsvTexts(path);
    QCOMPARE(lines.first(), (QStringList{"时间", "销售笔数", "销售件数", "营业额", "利润"}));
    QCOMPARE(lines.size(), qsizetype(stats.periods.size()) + 1);
    QCOMPARE(lines[1].first(), stats.range.from.toString(Qt::ISODate));

    auto* stock = s.window->findChild<QWidget*>(QStringLiteral("chtstock"));
    stock->actions().at(2)->trigger();
    const QStringList copied = QApplication::clipboard()->text().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(copied.first(), QStringLiteral("货品类别\t结存金额"));
    QCOMPARE(copied.size(), qsizetype(stats.stock.size()) + 1);
}

QTEST_MAIN(tst_gridexchange)
#include "tst_gridexchange.moc"
