/*
 * Checks the window that lists stock adjustments: its opening list, its searches and its export.
 * Each test builds a Records, which books two counts straight through the stock count functions
 * before the window is opened, so the list starts with three known records. They are NZ001 2 down
 * at 12.5 (25 lost), NZ002 1 up at 20 (20 gained) and NZ001 1 up (12.5 gained). The searches pick
 * among these, and the totals on the labels must follow the rows on show.
 */
#include "../records/RecordsFixture.h"
#include "StockCount.h"
#include "StocktakingFixture.h"
#include "WindowDriver.h"
#include "frmtzjl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>

namespace {

// Fixed days, so the list does not depend on when the tests run, with days between them that have
// no records.
const QDate FirstDay(2026, 11, 30);
const QDate SecondDay(2026, 12, 26);

// Two counts booked on two days: NZ001 10 → 8 and NZ002 5 → 6 on the first, NZ001 8 → 9
// on the second.
struct Records : WindowDriver<frmtzjl> {
    Records()
    {
        // The goods must be there first, because starting a count copies the goods in its scope.
        AddCountedGoods(shop);
        first = book(FirstDay, {{"NZ001", 8}, {"NZ002", 6}});
        // Started after the first count is booked, so NZ001 is expected at 8 and 9 counted is a
        // gain of 1. Started earlier, it would have been expected at 10.
        second = book(SecondDay, {{"NZ001", 9}});
    }
    qint64 book(const QDate& day, std::initializer_list<std::pair<const char*, double>> counted)
    {
        // StartCount gives no number when its scope holds no goods; here the goods are already
        // added, so the result can be taken directly.
        const qint64 count = *StartCount(shop.db(), CountScope::All, {}, QStringLiteral("admin"), QDateTime(day, QTime(9, 0)));
        for (const auto& [no, quantity] : counted)
            SetCounted(shop.db(), count, QString::fromLatin1(no), quantity);
        // Booked at 18:30, the time the records show, and not at 9:00 when the count began. The
        // false leaves uncounted goods alone, so NZ003 gets no record.
        BookCount(shop.db(), count, {QStringLiteral("admin"), QStringLiteral("盘点"), false, QDateTime(day, QTime(18, 30))});
        return count;
    }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    // Goods number and count of each record listed.
    QStringList listed()
    {
        QStringList out;
        // Starts below the header row and passes over rows with an empty ID, so a list without
        // records gives an empty result.
        for (int r = 1; r < grid()->rows(); ++r)
            if (!grid()->cellText(r, 0).isEmpty())
                out << grid()->cellText(r, 4) + u'/' + grid()->cellText(r, 3);
        return out;
    }
    QString exportPath() { return QDir(shop.folder()).filePath(QStringLiteral("调整.html")); }

    qint64 first = 0;
    qint64 second = 0;
};

} // namespace

class tst_frmtzjl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void openingListsEveryRecord();
    void searches_data();
    void searches();
    void searchWithoutGoodsNumber();
    void exportWritesTheList();
};

void tst_frmtzjl::initTestCase()
{
    PinTestLocale();
}

void tst_frmtzjl::openingListsEveryRecord()
{
    Records r;
    r.open();
    QCOMPARE(r.window().windowTitle(), QStringLiteral("库存调整记录"));
    const QStringList header = GridRowCells(*r.grid(), 0);
    QCOMPARE(header.mid(0, 6), (QStringList{"ID", "日期", "时间", "盘点号", "货品编号", "货品名称"}));
    // The counts get their numbers from the database, so they are filled in here. The order
    // checked is oldest record first.
    QCOMPARE(r.listed(), (QStringList{"NZ001/%1", "NZ002/%1", "NZ001/%2"}).replaceInStrings("%1", QString::number(r.first))
                             .replaceInStrings("%2", QString::number(r.second)));
    QCOMPARE(CellOf(*r.grid(), "NZ002", "调整金额"), QStringLiteral("20"));
    QCOMPARE(CellOf(*r.grid(), "NZ002", "时间"), QStringLiteral("18:30:00"));
    QCOMPARE(r.label("lblrecord"), QStringLiteral("3"));
    QCOMPARE(r.label("lblpanying"), QStringLiteral("32.50")); // 20 + 12.5
    QCOMPARE(r.label("lblpankui"), QStringLiteral("25.00"));
    QCOMPARE(r.list("cmbpandian")->count(), 2);
}

// The word in "how" picks the branch in searches(); one that matches none of the named branches
// ends in the search by count.
void tst_frmtzjl::searches_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("goods");
    QTest::addColumn<QString>("gained");
    QTest::addColumn<QString>("lost");
    QTest::newRow("day") << "day" << QStringList{"NZ001", "NZ002"} << "20.00" << "25.00";
    QTest::newRow("day without records") << "empty day" << QStringList{} << "0.00" << "0.00";
    QTest::newRow("range of both") << "range" << QStringList{"NZ001", "NZ002", "NZ001"} << "32.50" << "25.00";
    QTest::newRow("goods, letter case aside") << "goods" << QStringList{"NZ001", "NZ001"} << "12.50" << "25.00";
    QTest::newRow("count") << "count" << QStringList{"NZ001"} << "12.50" << "0.00";
}

void tst_frmtzjl::searches()
{
    QFETCH(QString, how);
    QFETCH(QStringList, goods);
    QFETCH(QString, gained);
    QFETCH(QString, lost);
    Records r;
    r.open();
    if (how == u"day" || how == u"empty day") {
        // The day after the first is 1 December, on which nothing was booked.
        r.get<QDateEdit>("dt")->setDate(how == u"day" ? FirstDay : FirstDay.addDays(1));
        r.click("cmdsou");
    } else if (how == u"range") {
        // The records lie exactly on the two end days, so both ends of the range must be included.
        r.get<QDateEdit>("dtp")->setDate(FirstDay);
        r.get<QDateEdit>("dtp1")->setDate(SecondDay);
        r.click("cmdsou2");
    } else if (how == u"goods") {
        // The leading space and the small letters must not keep NZ001 from being found.
        r.type("txtbianhao", QStringLiteral(" nz001"));
        r.enter("txtbianhao");
    } else {
        r.list("cmbpandian")->setCurrentIndex(0); // the newest
        r.click("cmdpandian");
    }
    QStringList listed = r.listed();
    // Cuts the count number off, leaving the goods number to compare.
    for (QString& l : listed)
        l = l.section(u'/', 0, 0);
    QCOMPARE(listed, goods);
    QCOMPARE(r.label("lblrecord"), QString::number(goods.size()));
    QCOMPARE(r.label("lblpanying"), gained);
    QCOMPARE(r.label("lblpankui"), lost);
    // A search that finds nothing shows an empty list and zero totals, without a message.
    QCOMPARE(r.shop.dialogs.shown.size(), 0);
}

void tst_frmtzjl::searchWithoutGoodsNumber()
{
    Records r;
    r.open();
    r.click("cmdhuopin");
    QCOMPARE(r.shop.dialogs.texts(), QStringList{"请输入货品编号!"});
    QCOMPARE(r.focused(), QStringLiteral("txtbianhao"));
    // The refused search leaves the list on show as it was.
    QCOMPARE(r.label("lblrecord"), QStringLiteral("3"));
}

// The export runs the list on show again and writes it as the sales records' export does.
void tst_frmtzjl::exportWritesTheList()
{
    Records r;
    r.open();
    r.list("cmbpandian")->setCurrentIndex(1); // the first count
    r.click("cmdpandian");
    // Queued before the click, since the export asks for its file name while the click is being
    // handled.
    r.shop.dialogs.fileNames = {r.exportPath()};
    r.click("cmddaochu");
    const QStringList lines = ExportedLines(r.exportPath());
    const int columns = r.grid()->columns();
    QCOMPARE(ExportedColumn(lines, columns, 4), (QStringList{"NZ001", "NZ002"}));
    // Column 13 is the adjustment amount: -2 × 12.5 and 1 × 20. Spaces are taken out before
    // comparing.
    QCOMPARE(ExportedColumn(lines, columns, 13).replaceInStrings(QStringLiteral(" "), QString()), (QStringList{"-25", "20"}));
}

QTEST_MAIN(tst_frmtzjl)
#include "tst_frmtzjl.moc"
