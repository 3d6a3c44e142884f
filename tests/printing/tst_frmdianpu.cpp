/*
 * Checks the window that edits the shop's details and this computer's printers, which are saved in
 * two places by one button. Details drives the window, and choice() reads the settings file anew,
 * so the tests see what was stored and not what the window shows. The cases cover a full save and
 * reload, the tie between the receipt printer and printing after checkout, refused label sizes and
 * the test receipt. The last test leaves the window out and checks the length limits in the
 * database.
 */
#include "DbError.h"
#include "PrinterChoice.h"
#include "ShopDetails.h"
#include "TestPrinters.h"
#include "WindowDriver.h"
#include "frmdianpu.h"

#include <QCheckBox>
#include <QFile>
#include <QSettings>

// The shop's details in the shop's data, the printers in this computer's kestrova.ini.
class tst_frmdianpu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void savesDetailsAndPrinters();
    void printingAfterCheckoutNeedsAPrinter();
    void wrongLabelSizeSavesNothing_data();
    void wrongLabelSizeSavesNothing();
    void printerNoLongerThereStaysChosen();
    void testReceiptPrintsWhatIsTyped();
    void testReceiptWithoutPrinterSaysSo();
    void tableTakesTheBoxesLengths_data();
    void tableTakesTheBoxesLengths();

private:
    TestPrinters printers_;
};

namespace {

struct Details : WindowDriver<frmdianpu> {
    // An administrator's session. The window is not opened here, so a test can write settings
    // first that the window should find.
    Details() { shop.ctx.session = {QStringLiteral("admin"), true}; }
    void choose(const QString& list, const QString& item)
    {
        // The parameter hides the method of the same name, hence this->.
        QComboBox* box = this->list(list);
        const int at = box->findText(item);
        // A missing entry ends the run with its name. Otherwise index -1 would clear the box, and
        // the test would fail later for a reason hard to see.
        if (at < 0)
            qFatal("%s has no %s", qPrintable(list), qPrintable(item));
        box->setCurrentIndex(at);
    }
    QCheckBox* check(const QString& name) { return get<QCheckBox>(name); }
    PrinterChoice choice() { return PrinterChoice::load(shop.ctx.settingsFilePath()); }
};

} // namespace

void tst_frmdianpu::savesDetailsAndPrinters()
{
    Details d;
    d.open();
    QCOMPARE(d.window().windowTitle(), QStringLiteral("店铺信息"));
    // The spaces around the name are typed on purpose: the saved name below has none.
    d.type("txtMingcheng", QStringLiteral("  衣恋服饰 "));
    d.type("txtDizhi", QStringLiteral("幸福路 18 号"));
    d.type("txtDianhua", QStringLiteral("0571-8888 6666"));
    d.type("txtYejiao", QStringLiteral("七天内凭小票退换"));
    // The printer comes before the tick at chkDayin, because that box is disabled while no receipt
    // printer is chosen.
    d.choose("cmbXiaopiao", printers_.pdfQueue());
    d.choose("cmbZhikuan", QStringLiteral("80 mm"));
    d.check("chkDayin")->setChecked(true);
    d.choose("cmbBiaoqian", printers_.pdfQueue());
    d.list("cmbChicun")->setEditText(QStringLiteral("45x25"));
    d.check("chkA4")->setChecked(true);
    d.click("cmdSave");
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("保存成功!"));

    const ShopDetails saved{QStringLiteral("衣恋服饰"), QStringLiteral("幸福路 18 号"), QStringLiteral("0571-8888 6666"),
                            QStringLiteral("七天内凭小票退换")};
    QCOMPARE(ReadShopDetails(d.shop.db()), saved);
    const PrinterChoice c = d.choice();
    QCOMPARE(c.receiptPrinter, printers_.pdfQueue());
    QCOMPARE(c.receiptWidthMm, 80);
    QVERIFY(c.printsReceipts());
    QCOMPARE(c.labelPrinter, printers_.pdfQueue());
    QCOMPARE(c.labelSize, QStringLiteral("45x25"));
    QVERIFY(c.labelsOnSheet);
    // The settings file keeps the shop's key, and keeps it to its owner.
    QCOMPARE(QFile::permissions(d.shop.ctx.settingsFilePath()) & 0x0077, QFileDevice::Permissions());
    // Saving printers rewrites a file that also holds the database password, which must come
    // through unchanged.
    QCOMPARE(Settings::loadRequiringPassword(d.shop.ctx.settingsFilePath()).databasePassword,
             d.shop.ctx.settings.databasePassword);

    // A second window has only the database and the settings file to fill itself from, so it shows
    // whether the saved values are also loaded.
    frmdianpu again(d.shop.ctx);
    again.show();
    QCOMPARE(again.findChild<QLineEdit*>("txtMingcheng")->text(), saved.name);
    QCOMPARE(again.findChild<QLineEdit*>("txtYejiao")->text(), saved.footer);
    QCOMPARE(again.findChild<QComboBox*>("cmbXiaopiao")->currentText(), printers_.pdfQueue());
    QCOMPARE(again.findChild<QComboBox*>("cmbZhikuan")->currentText(), QStringLiteral("80 mm"));
    QVERIFY(again.findChild<QCheckBox*>("chkDayin")->isChecked());
    QCOMPARE(again.findChild<QComboBox*>("cmbChicun")->currentText(), QStringLiteral("45x25"));
}

void tst_frmdianpu::printingAfterCheckoutNeedsAPrinter()
{
    Details d;
    d.open();
    QVERIFY(!d.check("chkDayin")->isEnabled()); // off by default, until a printer is chosen
    QVERIFY(!d.check("chkDayin")->isChecked());
    d.choose("cmbXiaopiao", printers_.pdfQueue());
    QVERIFY(d.check("chkDayin")->isEnabled());
    d.check("chkDayin")->setChecked(true);
    // Index 0 is the entry for no printer. Going back to it must also take the tick away, or
    // receipts would be due without a printer to print them.
    d.list("cmbXiaopiao")->setCurrentIndex(0);
    QVERIFY(!d.check("chkDayin")->isChecked());
    d.click("cmdSave");
    QVERIFY(!d.choice().printsReceipts());
}

void tst_frmdianpu::wrongLabelSizeSavesNothing_data()
{
    QTest::addColumn<QString>("size");
    // This one has the right form but is below the smallest size; the other row has no numbers to
    // read at all.
    QTest::newRow("too small") << "10x10";
    QTest::newRow("no size") << "大号";
}

void tst_frmdianpu::wrongLabelSizeSavesNothing()
{
    QFETCH(QString, size);
    Details d;
    d.open();
    // A valid name is typed too, so a save that stored the details before checking the size would
    // be noticed.
    d.type("txtMingcheng", QStringLiteral("衣恋服饰"));
    d.list("cmbChicun")->setEditText(size);
    d.click("cmdSave");
    QVERIFY(d.shop.dialogs.lastText().startsWith(QStringLiteral("标签尺寸不正确!")));
    QCOMPARE(d.focused(), QStringLiteral("cmbChicun"));
    QCOMPARE(ReadShopDetails(d.shop.db()), ShopDetails());
    // 40x30 is the default, so the wrong text has not reached the settings file.
    QCOMPARE(d.choice().labelSize, QStringLiteral("40x30"));
}

void tst_frmdianpu::printerNoLongerThereStaysChosen()
{
    Details d;
    PrinterChoice c;
    c.receiptPrinter = QStringLiteral("kestrova-unplugged");
    c.printAfterCheckout = true;
    // Written before open(), so the window meets a saved printer that the system does not list.
    c.save(d.shop.ctx.settingsFilePath());
    d.open();
    // The name is still shown and selected. Were it dropped, the next save would lose the choice
    // just because the printer was switched off.
    QCOMPARE(d.list("cmbXiaopiao")->currentText(), QStringLiteral("kestrova-unplugged"));
    QVERIFY(d.check("chkDayin")->isChecked());
}

void tst_frmdianpu::testReceiptPrintsWhatIsTyped()
{
    Details d;
    d.open();
    // Typed but not saved: the receipt has to take its texts from the boxes and not from the
    // database.
    d.type("txtMingcheng", QStringLiteral("衣恋服饰"));
    d.type("txtYejiao", QStringLiteral("谢谢惠顾"));
    d.choose("cmbXiaopiao", printers_.pdfQueue());
    d.click("cmdTest");
    QCOMPARE(d.shop.dialogs.lastText(), QStringLiteral("测试小票已送到打印机 \"%1\"。").arg(printers_.pdfQueue()));
    const QString text = PdfText(printers_.lastPdf());
    QVERIFY2(text.contains(QStringLiteral("衣恋服饰")) && text.contains(QStringLiteral("谢谢惠顾"))
                 && text.contains(QStringLiteral("测试小票")),
             qPrintable(text));
    QCOMPARE(ReadShopDetails(d.shop.db()), ShopDetails()); // printing a test saves nothing
}

void tst_frmdianpu::testReceiptWithoutPrinterSaysSo()
{
    Details d;
    d.open();
    d.click("cmdTest");
    // One message and no more, so the missing printer is not followed by a claim that the receipt
    // was sent.
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QVERIFY(d.shop.dialogs.lastText().startsWith(QStringLiteral("没有选择打印机")));
}

void tst_frmdianpu::tableTakesTheBoxesLengths_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    // Name and address are tried at the limit and one character above it; telephone and footer
    // only above it.
    QTest::newRow("name of 30 characters") << 0 << ShopNameLength << true;
    QTest::newRow("name of 31") << 0 << ShopNameLength + 1 << false;
    QTest::newRow("address of 60") << 1 << ShopAddressLength << true;
    QTest::newRow("address of 61") << 1 << ShopAddressLength + 1 << false;
    QTest::newRow("telephone of 31") << 2 << ShopTelephoneLength + 1 << false;
    QTest::newRow("footer of 61") << 3 << ShopFooterLength + 1 << false;
}

void tst_frmdianpu::tableTakesTheBoxesLengths()
{
    QFETCH(int, field);
    QFETCH(int, length);
    QFETCH(bool, taken);
    TestShop shop;
    ShopDetails d;
    // The order must match the field numbers of the data rows: 0 name, 1 address, 2 telephone, 3
    // footer.
    QString* texts[] = {&d.name, &d.address, &d.telephone, &d.footer};
    *texts[field] = QString(length, u'店'); // Chinese: both engines count characters, not bytes
    bool stored = true;
    try {
        SaveShopDetails(shop.db(), d);
    } catch (const DbError&) {
        // Only a database error counts as a refusal; any other exception leaves the test and fails
        // it.
        stored = false;
    }
    QCOMPARE(stored, taken);
    // A refused save must leave no trace: after a name of 31 characters the details read back are
    // still empty, not a name cut to 30.
    QCOMPARE(ReadShopDetails(shop.db()), taken ? d : ShopDetails());
}

QTEST_MAIN(tst_frmdianpu)
#include "tst_frmdianpu.moc"
