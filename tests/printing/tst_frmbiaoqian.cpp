/*
 * Drives the label window from choosing goods to the finished PDF. Labels prepares a shop with two
 * known goods, one with a retail price and one without, saves the printer choice and then opens
 * the window. Tests fill the table by search or by a day's purchases, press print or preview, and
 * read pages, text and barcodes back from the PDF. The print queues belong to the test class and
 * are shared by its tests, so a check that nothing was sent compares the job count before and
 * after.
 */
#include "PrinterChoice.h"
#include "PurchaseBooking.h"
#include "RetailPrice.h"
#include "ResultGrid.h"
#include "ShopDetails.h"
#include "TestPrinters.h"
#include "WindowDriver.h"
#include "frmbiaoqian.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QSpinBox>
#include <QTableWidget>

// Goods labels: choosing the goods and how many, the size, printing through the print
// server with a preview, and the refusals before anything is sent.
class tst_frmbiaoqian : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void searchedGoodsAddOneLabelEach();
    void purchasesOfADayAddTheirQuantities();
    void printsThroughTheServer_data();
    void printsThroughTheServer();
    void refusedBeforeAnythingIsSent_data();
    void refusedBeforeAnythingIsSent();
    void previewShowsTheLabelsAndMayPrintThem();
    void aThousandLabelsWithProgress();

private:
    TestPrinters printers_;
};

namespace {

struct Labels : WindowDriver<frmbiaoqian> {
    explicit Labels(const QString& printer)
    {
        // The session is set before open(), as an ordinary operator and not an administrator, so
        // these tests also show that printing labels needs no special rights.
        shop.ctx.session = {QStringLiteral("xiaoli"), false};
        SaveShopDetails(shop.db(), {QStringLiteral("衣恋服饰"), {}, {}, {}});
        PrinterChoice c;
        c.labelPrinter = printer;
        // Saved before the window opens, since the printer reaches the window through the settings
        // file and not through a parameter.
        c.save(shop.ctx.settingsFilePath());
        shop.addGoods(QStringLiteral("A1023"), 10, 30, QStringLiteral("纯棉T恤"));
        shop.addGoods(QStringLiteral("B77"), 5, 80, QStringLiteral("牛仔裤"));
        // Only A1023 gets a retail price. B77 stays without one and shows how the table and the
        // label treat that case.
        SetRetailPrice(shop.db(), QStringLiteral("A1023"), 59);
        open();
    }
    void search(const QString& option, const QString& text)
    {
        // The option must match an entry exactly: findText() gives -1 for an unknown one, and the
        // box would then have no selection.
        list("cmbCha")->setCurrentIndex(list("cmbCha")->findText(option));
        retype("txtCha", text);
        enter("txtCha");
    }
    void addSearched(const QString& option, const QString& text, int copies = 1)
    {
        search(option, text);
        click("cmdJia");
        // Sets the count on the last row, so the search must find goods that are not in the table
        // yet. If no row were added, the count would go to the wrong row, or to none at all in an
        // empty table.
        spin(table()->rowCount() - 1)->setValue(copies);
    }
    QTableWidget* table() { return get<QTableWidget>("tblBiaoqian"); }
    // Column 4 holds a spin box as a cell widget, not an item. The cast is unchecked, so the row
    // must exist.
    QSpinBox* spin(int row) { return static_cast<QSpinBox*>(table()->cellWidget(row, 4)); }
    QStringList lines()
    {
        // One text per row, with the count last: A1023 at 59.00 with one label reads "A1023 纯棉T恤 L
        // 59.00 ×1".
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << QStringLiteral("%1 %2 %3 %4 ×%5")
                       .arg(table()->item(r, 0)->text(), table()->item(r, 1)->text(), table()->item(r, 2)->text(),
                            table()->item(r, 3)->text())
                       .arg(spin(r)->value());
        return out;
    }
};

} // namespace

void tst_frmbiaoqian::searchedGoodsAddOneLabelEach()
{
    Labels d(printers_.pdfQueue());
    QCOMPARE(d.window().windowTitle(), QStringLiteral("打印标签"));
    d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("a10")); // letter case as the goods query
    d.search(QStringLiteral("按货品名称"), QStringLiteral("牛仔"));
    // A double click on a found row adds it just as the button does.
    d.get<ResultGrid>("Grid1")->rowDoubleClicked(1);
    QCOMPARE(d.lines(), (QStringList{"A1023 纯棉T恤 L 59.00 ×1", "B77 牛仔裤 L (无零售价) ×1"}));
    d.search(QStringLiteral("按货品编号"), QStringLiteral("nothing"));
    // The search found nothing, so the button has nothing to add: it shows a message and the two
    // rows stay.
    d.click("cmdJia");
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("请先查找并选中要打印标签的货品!"));
    QCOMPARE(d.table()->rowCount(), 2);
    // The remove button works on the current row, so one is made current first.
    d.table()->setCurrentCell(0, 0);
    d.click("cmdShan");
    QCOMPARE(d.lines(), QStringList{"B77 牛仔裤 L (无零售价) ×1"});
}

void tst_frmbiaoqian::purchasesOfADayAddTheirQuantities()
{
    Labels d(printers_.pdfQueue());
    const QDate day(2026, 12, 20);
    BookPurchase(d.shop.db(), {day, QStringLiteral("B77"), {}, QStringLiteral("80"), QStringLiteral("3"), {}});
    BookPurchase(d.shop.db(), {day, QStringLiteral("A1023"), {}, QStringLiteral("30"), QStringLiteral("2.5"), {}});
    // A purchase of the next day; its 9 pieces would show up in the count for A1023 if the date
    // were not respected.
    BookPurchase(d.shop.db(), {day.addDays(1), QStringLiteral("A1023"), {}, QStringLiteral("30"), QStringLiteral("9"), {}});
    d.get<QDateEdit>("dtJinhuo")->setDate(day);
    // Quantities become whole labels, rounded up: 3 stays 3 and 2.5 becomes 3.
    d.click("cmdJinhuo");
    // In the order booked; half a piece still gets its label.
    QCOMPARE(d.lines(), (QStringList{"B77 牛仔裤 L (无零售价) ×3", "A1023 纯棉T恤 L 59.00 ×3"}));
    d.get<QDateEdit>("dtJinhuo")->setDate(day.addDays(5));
    d.click("cmdJinhuo");
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("这一天没有进货记录!"));
    // A day without purchases adds nothing and keeps the rows collected so far.
    QCOMPARE(d.table()->rowCount(), 2);
}

void tst_frmbiaoqian::printsThroughTheServer_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("onSheet");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("pageMm");
    // The same three labels make three pages of 50 x 30 mm here, one label to a page, and a single
    // A4 page in the next row.
    QTest::newRow("label printer, 50 x 30") << "50 × 30 mm" << false << 3 << QSizeF(50, 30);
    QTest::newRow("A4 sheet of a custom size") << "45x25" << true << 1 << QSizeF(210, 297);
}

void tst_frmbiaoqian::printsThroughTheServer()
{
    QFETCH(QString, size);
    QFETCH(bool, onSheet);
    QFETCH(int, pages);
    QFETCH(QSizeF, pageMm);
    Labels d(printers_.pdfQueue());
    d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("A1023"), 2);
    d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("B77"));
    // The size is typed as text, in both spellings a user may meet: with spaces, × and mm, or
    // short as 45x25.
    d.list("cmbChicun")->setEditText(size);
    d.get<QCheckBox>("chkA4")->setChecked(onSheet);
    d.click("cmdDayin");
    // The message counts pages, not labels, so for the sheet it says 1 although three labels are
    // on it.
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("%1 页标签已送到打印机 \"%2\"。").arg(pages).arg(printers_.pdfQueue()));

    const QString pdf = printers_.lastPdf();
    QCOMPARE(PdfPages(pdf), pages);
    const QSizeF page = PdfPageMm(pdf, pages);
    QVERIFY2(SameSizeMm(page, pageMm), qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    // Text taken from a PDF may have spaces between the glyphs. They are removed, so the strings
    // searched for below contain none either.
    const QString text = PdfText(pdf).remove(u' ');
    // The shop's name stands once on each label: two for A1023 and one for B77.
    QCOMPARE(text.count(QStringLiteral("衣恋服饰")), 3);
    QCOMPARE(text.count(QStringLiteral("纯棉T恤")), 2);
    QVERIFY(text.contains(QStringLiteral("规格:L")));
    QCOMPARE(text.count(QStringLiteral("¥59.00")), 2); // the retail price; the goods without one shows none
    QCOMPARE(text.count(u'¥'), 2);
    // The sheet is read whole; for single labels page 3 is read, which is B77 because it was added
    // after the two of A1023. The sheet's expected list names A1023 once although two labels carry
    // it.
    const QStringList codes = onSheet ? PdfBarcodes(pdf) : PdfBarcodes(pdf, 3);
    const QStringList expected = onSheet ? QStringList{"CODE-128:A1023", "CODE-128:B77"} : QStringList{"CODE-128:B77"};
    QCOMPARE(codes, expected);
    // The next labels start from what was printed with.
    const PrinterChoice c = PrinterChoice::load(d.shop.ctx.settingsFilePath());
    // The size is stored in the short form whatever was typed: "50 × 30 mm" becomes 50x30.
    QCOMPARE(c.labelSize, onSheet ? QStringLiteral("45x25") : QStringLiteral("50x30"));
    QCOMPARE(c.labelsOnSheet, onSheet);
}

void tst_frmbiaoqian::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("addGoods");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("title");
    // Each row has one thing wrong and the rest in order, so the message can be tied to its cause.
    // Here a good size is given but no goods.
    QTest::newRow("no goods") << "" << false << "40x30" << "请先加入要打印标签的货品!" << InfoTitle;
    QTest::newRow("no size") << "" << true << "40x" << "标签尺寸不正确!" << InfoTitle;
    QTest::newRow("no printer chosen") << "" << true << "40x30" << "没有选择打印机" << "Kestrova";
    QTest::newRow("printer gone") << "kestrova-gone" << true << "40x30" << "找不到打印机 \"kestrova-gone\"" << "Kestrova";
    QTest::newRow("printer stopped") << TestPrinters::stopped() << true << "40x30" << "已停止" << "Kestrova";
    QTest::newRow("paper it does not take") << TestPrinters::namedSizesOnly() << true << "40x30"
                                            << "不能使用 40 × 30 mm 的纸" << "Kestrova";
}

void tst_frmbiaoqian::refusedBeforeAnythingIsSent()
{
    QFETCH(QString, printer);
    QFETCH(bool, addGoods);
    QFETCH(QString, size);
    QFETCH(QString, says);
    QFETCH(QString, title);
    // The special queues exist only on the test's own CUPS server. kestrova-gone is let through,
    // because it has to be missing everywhere and needs no server.
    if (!printers_.onCups() && printer.startsWith(QStringLiteral("kestrova-")) && printer != u"kestrova-gone")
        QSKIP("this printer exists on the throwaway CUPS server only");
    Labels d(printer);
    if (addGoods)
        d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("A1023"));
    d.list("cmbChicun")->setEditText(size);
    const int done = printers_.jobsDone();
    d.click("cmdDayin");
    // Exactly one message: a refusal must not be followed by a second one or by a report of
    // success.
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QVERIFY2(d.shop.dialogs.lastText().startsWith(says) || d.shop.dialogs.lastText().contains(says),
             qPrintable(d.shop.dialogs.lastText()));
    // When a printer is chosen the message has to name it, so the user knows which one to look at.
    if (!printer.isEmpty())
        QVERIFY(d.shop.dialogs.lastText().contains(printer));
    QCOMPARE(d.shop.dialogs.shown.last().title, title);
    QCOMPARE(printers_.jobsDone(), done);
}

void tst_frmbiaoqian::previewShowsTheLabelsAndMayPrintThem()
{
    Labels d(printers_.pdfQueue());
    d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("B77"), 4);
    const int done = printers_.jobsDone();
    d.click("cmdYulan"); // closed without printing
    QCOMPARE(d.shop.dialogs.previews.size(), 1);
    QCOMPARE(PdfPages(d.shop.dialogs.previews[0].pdf), 4);
    // No size was typed, so the preview uses the default of 40 x 30 mm.
    QVERIFY(SameSizeMm(PdfPageMm(d.shop.dialogs.previews[0].pdf), QSizeF(40, 30)));
    QCOMPARE(PdfBarcodes(d.shop.dialogs.previews[0].pdf, 2), QStringList{"CODE-128:B77"});
    QCOMPARE(printers_.jobsDone(), done);
    // The queued answer stands for pressing print in the preview, so this time the four pages
    // reach the queue.
    d.shop.dialogs.previewAnswers = {true};
    d.click("cmdYulan");
    QCOMPARE(PdfPages(printers_.lastPdf()), 4);
}

void tst_frmbiaoqian::aThousandLabelsWithProgress()
{
    Labels d(printers_.pdfQueue());
    // The spin box's range must reach 1000: setValue() silently cuts a higher value to the
    // maximum, and the page count below would then be too low.
    d.addSearched(QStringLiteral("按货品编号"), QStringLiteral("A1023"), 1000);
    d.click("cmdDayin");
    QCOMPARE(d.shop.dialogs.progresses.size(), 1);
    QVERIFY(d.shop.dialogs.progresses[0].spec.text.contains(QStringLiteral("1000 页标签")));
    QCOMPARE(d.shop.dialogs.progresses[0].steps, 1000); // drawn on between pages
    // The progress window must be closed again once the job is done.
    QVERIFY(!d.shop.dialogs.progresses[0].open);
    QCOMPARE(PdfPages(printers_.lastPdf()), 1000);
}

QTEST_MAIN(tst_frmbiaoqian)
#include "tst_frmbiaoqian.moc"
