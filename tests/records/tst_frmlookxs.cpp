/*
 * Opens the detail view, frmlookxs, on a row of the sales records window and checks that it shows
 * that record and cannot be edited. Sales go into the database first; Detail::open() then opens
 * the list, selects a row and hands its current record to the view. The tests read the view's
 * boxes through get() and texts().
 */
#include "RecordsFixture.h"
#include "ResultGrid.h"
#include "WindowDriver.h"
#include "frmlookxs.h"
#include "frmxsjl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

// The order sets the order of texts(): record number, goods number, name, purchase price, sale
// price, quantity, profit.
const QStringList Boxes = {"txt(0)", "txt(1)", "txt(2)", "txt(3)", "txt(4)", "txt(5)", "txt(6)"};

// The sales records window with the detail view opened over its current row.
struct Detail {
    WindowDriver<frmxsjl> records;
    // Declared after records, so it is destroyed first, while the window it was given still
    // exists.
    std::unique_ptr<frmlookxs> view;

    // Row 1 is the first record, or the blank row of an empty list; sales must be inserted before
    // this call.
    void open(int row)
    {
        records.shop.ctx.session = {QStringLiteral("admin"), true};
        records.open();
        auto* grid = records.get<ResultGrid>(QStringLiteral("Grid1"));
        grid->setCurrentRow(row);
        view = std::make_unique<frmlookxs>(records.shop.ctx, CurrentRecord(*grid), &records.window());
        view->show();
    }
    template <class T = QLineEdit>
    T* get(const QString& name)
    {
        T* w = view->findChild<T*>(name);
        // A wrong name or a wrong widget type ends the run with the name in the message, where a
        // null pointer would just crash the caller.
        if (!w)
            qFatal("no %s", qPrintable(name));
        return w;
    }
    QStringList texts()
    {
        QStringList out;
        for (const QString& b : Boxes)
            out << get(b)->text();
        return out;
    }
};

} // namespace

class tst_frmlookxs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void showsCurrentRow();
    void everythingDisabled();
    void blankRowShowsNothing();
    void longAndOddNames();
};

void tst_frmlookxs::showsCurrentRow()
{
    Detail d;
    AddSale(d.records.shop, QDate(2026, 3, 1), "A001", 1.0);
    AddSale(d.records.shop, QDate(2026, 3, 2), "B002", 2.0);
    d.records.shop.db().exec(QStringLiteral(
        "insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, xXiaojia, xLirun) "
        "values ('2026-03-15', 'C003', '牛仔裤', '女装', 3, '条', 45.5, 60, 43.5)"));
    // Taken after the test's own inserts, so any write made by opening or closing the view changes
    // the count.
    const qint64 before = d.records.shop.rowsWritten();
    d.open(3);
    QCOMPARE(d.view->windowTitle(), QStringLiteral("详细情况"));
    // The third sale is record 3, and its profit agrees with the other boxes: (60 - 45.5) × 3 =
    // 43.5.
    QCOMPARE(d.texts(), QStringList({"3", "C003", "牛仔裤", "45.5", "60", "3", "43.5"}));
    QCOMPARE(d.get<QComboBox>("cmbleibie")->currentText(), QStringLiteral("女装"));
    QCOMPARE(d.get<QComboBox>("cmbdanwei")->currentText(), QStringLiteral("条"));
    // The text is there although the box has no entries to choose from.
    QCOMPARE(d.get<QComboBox>("cmbleibie")->count(), 0);
    QCOMPARE(d.get<QComboBox>("cmbdanwei")->count(), 0);
    QCOMPARE(d.get<QDateEdit>("dt")->date(), QDate(2026, 3, 15));
    d.view->close();
    QCOMPARE(d.records.shop.rowsWritten(), before);
    QCOMPARE(d.records.get<ResultGrid>("Grid1")->rows(), 4);
}

void tst_frmlookxs::everythingDisabled()
{
    Detail d;
    AddSale(d.records.shop, QDate(2026, 3, 1), "A001", 1.0);
    d.open(1);
    for (const QString& b : Boxes)
        QVERIFY2(!d.get(b)->isEnabled(), qPrintable(b));
    for (const char* name : {"dt", "cmbleibie", "cmbdanwei"})
        QVERIFY2(!d.get<QWidget>(name)->isEnabled(), name);
    QTest::keyClicks(d.get("txt(2)"), "x");
    QCOMPARE(d.get("txt(2)")->text(), QStringLiteral("T恤"));
}

// The blank row of an empty list: empty boxes and no date at all, not today.
void tst_frmlookxs::blankRowShowsNothing()
{
    Detail d;
    d.open(1);
    QCOMPARE(d.texts(), QStringList(7, QString()));
    QCOMPARE(d.get<QComboBox>("cmbleibie")->currentText(), QString());
    auto* dt = d.get<QDateEdit>("dt");
    // A QDateEdit has no null date, so emptiness is judged by the text it displays, and today is
    // ruled out separately.
    QVERIFY(dt->date() != QDate::currentDate());
    QCOMPARE(dt->text().trimmed(), QString());
}

void tst_frmlookxs::longAndOddNames()
{
    // Markup, an ampersand, a quote and an emoji that takes two UTF-16 units, then 10000 more
    // characters: a box that cuts off or interprets its text would differ.
    const QString name = "<i>&'😀" + QString(10000, u'长');
    Detail d;
    AddSale(d.records.shop, QDate(2026, 3, 1), "A001", 1.0, name);
    d.open(1);
    QCOMPARE(d.get("txt(2)")->text(), name);
}

QTEST_MAIN(tst_frmlookxs)
#include "tst_frmlookxs.moc"
