/*
 * Lays out receipts, return slips and goods labels, turns them into PDF and reads the pages back
 * to compare text, page size, fonts and barcodes with literal expectations. Most tests hand a
 * Printout to the spooler, take the job number it returns and fetch the finished PDF for that job;
 * a few write the PDF straight to a temporary file, where only the layout matters. Label printer
 * drivers are judged by the raw bytes they produce, and refusals by the text of the PrintFailure
 * that send() throws. The tests share one set of printers, so queues added by one of them stay
 * there for the rest, while tests that need the throwaway server skip themselves without it.
 */
#include "Barcode.h"
#include "Labels.h"
#include "Receipt.h"
#include "Spooler.h"
#include "TestPrinters.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Receipts and labels as they come out of a printer: through the throwaway CUPS server,
// read back from its PDF files by Debian's tools, barcodes decoded from the page rendered
// as a 203 dpi printer renders it.
class tst_printouts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row.
    void barcodes_data();
    void barcodes();
    void receiptThroughCups_data();
    void receiptThroughCups();
    void returnSlipThroughCups_data();
    void returnSlipThroughCups();
    void receiptFaceIsCjkAndLegibleAt203Dpi();
    void receiptThroughCupsPdf();
    void receiptThroughAClassOfPrinters();
    void labelsThroughCups_data();
    void labelsThroughCups();
    void labelPrinterDriversOfCups();
    void failuresNameThePrinter_data();
    void failuresNameThePrinter();
    void labelSizes_data();
    void labelSizes();

private:
    // Takes the short way round the spooler: the PDF bytes go directly into a file that lives
    // until dir_ is destroyed. A failure ends the run with qFatal, because QVERIFY returns without
    // a value and so cannot be used in a function that returns a string.
    QString pdfOf(const Printout& p)
    {
        // The counter goes up before it is used, so the first file is local-1.pdf and no later
        // call overwrites an earlier one.
        const QString path = dir_.filePath(QStringLiteral("local-%1.pdf").arg(++files_));
        QFile f(path);
        // The test on <= 0 catches both a write error (-1) and an empty PDF (0). The file is
        // flushed and closed when f goes out of scope, before the caller reads it.
        if (!f.open(QIODevice::WriteOnly) || f.write(PrintoutPdf(p)) <= 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // Sends through the current spooler and looks the PDF up by job number, so a page left by an
    // earlier test on the same queue is not taken for this one. An empty path means the job gave
    // no file, which ends the whole run rather than one row.
    QString printed(const QString& queue, const Printout& p)
    {
        const int job = CurrentSpooler().send(queue, p);
        const QString pdf = printers_.pdfOf(job, queue);
        if (pdf.isEmpty())
            qFatal("job %d never came out of %s", job, qPrintable(queue));
        return pdf;
    }

    // Created once with the test object and shared by its test functions.
    TestPrinters printers_;
    QTemporaryDir dir_;
    int files_ = 0;
};

namespace {

// The tests look for these texts as literals of their own, so a change here has to be repeated in
// their lists of expected strings.
const ShopDetails shop{QStringLiteral("衣恋服饰"), QStringLiteral("幸福路 18 号"), QStringLiteral("0571-8888 6666"),
                       QStringLiteral("七天内凭小票退换")};

// The ticket number is a parameter so that tests sending the same receipt to different printers
// can tell their pages apart by the barcode.
Receipt sampleReceipt(const QString& ticket = QStringLiteral("20261226-0007"))
{
    Receipt r;
    r.shop = shop;
    r.ticketNo = ticket;
    r.time = QDateTime(QDate(2026, 12, 26), QTime(15, 4, 5));
    r.operatorName = QStringLiteral("小李");
    // The amounts agree with each other: 2 × 59 = 118, 199 less 10% = 179.10, and 88 make a total
    // of 385.10. Taking off the ticket's 0.10 leaves 385 due, and 400 paid gives 15 change. The
    // long name in the third line is there to force a wrap on the paper.
    r.lines = {{QStringLiteral("纯棉T恤"), QStringLiteral("XL"), 2, 59, 0, 118},
               {QStringLiteral("牛仔裤"), {}, 1, 199, 10, 179.1},
               {QStringLiteral("羊毛围巾特别长的名字也要能折行印完整"), QStringLiteral("均码"), 1, 88, 0, 88}};
    r.total = 385.1;
    r.ticketDiscount = 0.1;
    r.due = 385;
    r.payment = QStringLiteral("现金");
    r.paid = 400;
    r.change = 15;
    return r;
}

} // namespace

void tst_printouts::barcodes_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("scannable");
    QTest::addColumn<QString>("note");
    QTest::newRow("letters and digits") << "A1023" << true << "";
    // Code C packs digits in pairs, and this number has 13 of them, so one digit has to be encoded
    // outside the pairs.
    QTest::newRow("digits only (code C)") << "6901234567892" << true << "";
    QTest::newRow("a ticket number") << "20261226-0001" << true << "";
    QTest::newRow("lower case, blanks, signs") << "ab c-D_9./+%" << true << "";
    QTest::newRow("Chinese") << "货品01" << false << UnencodableNote;
    QTest::newRow("an accent") << "Pullé-1" << false << UnencodableNote;
    // Code 128 has control characters in its code set A, but here a tab is expected to be refused
    // with the same note as other characters that cannot be encoded.
    QTest::newRow("a control character") << "A\t1" << false << UnencodableNote;
    // Forty characters with an X at index 3: three digits stand before it and 36 after it, so the
    // number cannot be packed as digit pairs from end to end.
    QTest::newRow("too long for a 50 mm label") << QString(40, u'7').replace(3, 1, u'X') << false
                                                 << "(编号太长, 标签上印不下条码)";
}

// Prints one 50 × 30 mm label to a local file and scans it. A number that can be encoded must come
// back unchanged and without a remark about the barcode; one that cannot must leave no barcode at
// all and print the reason instead.
void tst_printouts::barcodes()
{
    QFETCH(QString, number);
    QFETCH(bool, scannable);
    QFETCH(QString, note);
    const QString pdf = pdfOf(LabelsPrintout(shop.name, {{number, QStringLiteral("衬衫"), {}, 10, 1}}, {50, 30}, false));
    const QStringList read = PdfBarcodes(pdf);
    const QString text = PdfText(pdf);
    if (scannable) {
        // Comparing the whole list also proves that there is exactly one barcode and that it is
        // CODE-128.
        QCOMPARE(read, QStringList{QStringLiteral("CODE-128:") + number});
        QVERIFY(!text.contains(QStringLiteral("条码")));
    } else {
        QVERIFY2(read.isEmpty(), qPrintable(read.join(u',')));
        // The note may wrap on the label, so simplified() first turns line ends into blanks, and
        // then the blanks are dropped on both sides before comparing.
        QVERIFY2(text.simplified().remove(u' ').contains(QString(note).remove(u' ')), qPrintable(text));
    }
    // The number is always printed as text (a control character shows as nothing).
    QVERIFY2(text.contains(QString(number).remove(u'\t').left(5)), qPrintable(text));
}

void tst_printouts::receiptThroughCups_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("reprint");
    QTest::newRow("58 mm") << 58 << false;
    QTest::newRow("80 mm, printed again") << 80 << true;
}

// Follows one receipt from layout to the finished page on both roll widths. The reprint flag is
// the only change to the sample, so the mark 重打 must appear exactly when it is set.
void tst_printouts::receiptThroughCups()
{
    QFETCH(int, width);
    QFETCH(bool, reprint);
    Receipt r = sampleReceipt();
    r.reprint = reprint;
    const Printout p = ReceiptPrintout(r, width);
    const QString pdf = printed(printers_.pdfQueue(), p);

    QCOMPARE(PdfPages(pdf), 1);
    const QSizeF page = PdfPageMm(pdf);
    // A point is about 0.35 mm, so half a millimetre of tolerance leaves room for a page size
    // rounded to whole points.
    QVERIFY2(std::abs(page.width() - width) < 0.5, qPrintable(QString::number(page.width())));
    // A roll has no fixed length: the expected height is the one the layout worked out for this
    // receipt.
    QVERIFY2(std::abs(page.height() - p.pageMm.height()) < 0.5, qPrintable(QString::number(page.height())));
    QString text = PdfText(pdf);
    for (const QString& expected : {QStringLiteral("衣恋服饰"), QStringLiteral("幸福路 18 号"), QStringLiteral("0571-8888 6666"),
                                    QStringLiteral("20261226-0007"), QStringLiteral("2026-12-26 15:04:05"),
                                    QStringLiteral("小李"), QStringLiteral("纯棉T恤 (XL)"), QStringLiteral("2 × 59.00"),
                                    QStringLiteral("折扣 10%"), QStringLiteral("179.10"), QStringLiteral("整单优惠"),
                                    QStringLiteral("-0.10"), QStringLiteral("385.00"), QStringLiteral("现金"),
                                    QStringLiteral("400.00"), QStringLiteral("15.00"), QStringLiteral("七天内凭小票退换")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    // A long name wraps onto a second line, whole.
    QVERIFY2(text.remove(u' ').remove(u'\n').contains(QStringLiteral("能折行印完整")), qPrintable(text));
    // The remove() calls above changed text in place, so this searches a text without blanks and
    // line ends. Checks for strings that contain blanks, such as 2 × 59.00, have to stay ahead of
    // them.
    QCOMPARE(text.contains(QStringLiteral("重打")), reprint);
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:20261226-0007")});
}

void tst_printouts::returnSlipThroughCups_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("exchange");
    QTest::addColumn<double>("newGoods");
    QTest::addColumn<QStringList>("expected");
    // Words that belong to the other kinds of slip, so that a return cannot pass with the lines of
    // an exchange on it.
    QTest::addColumn<QStringList>("absent");
    // Two shirts back of a ticket: 118.00 refunded in cash.
    QTest::newRow("return, 58 mm") << 58 << false << 0.0
                                   << QStringList{"退货单", "退回", "118.00", "应退", "退款方式"}
                                   << QStringList{"换货单", "应补", "新货金额", "找零"};
    // New goods at 139.00 against 118.00 refunded leave 21.00 to pay; 150.00 handed over gives
    // 129.00 change.
    QTest::newRow("exchange, customer pays, 80 mm")
        << 80 << true << 139.0 << QStringList{"换货单", "换取", "牛仔裤", "139.00", "应补", "21.00", "实收", "150.00", "找零", "129.00"}
        << QStringList{"应退"};
    // New goods at 100.00 against 118.00 leave 18.00 to give back, so nothing is paid in and no
    // change is shown.
    QTest::newRow("exchange, money back, 58 mm") << 58 << true << 100.0
                                                 << QStringList{"换货单", "100.00", "应退", "18.00"}
                                                 << QStringList{"应补", "找零"};
}

// Builds the slip by hand with a fixed refund of 118, so newGoods alone decides which way the
// money goes.
void tst_printouts::returnSlipThroughCups()
{
    QFETCH(int, width);
    QFETCH(bool, exchange);
    QFETCH(double, newGoods);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    ReturnSlip s;
    s.shop = shop;
    s.returnNo = QStringLiteral("T20261227-0003");
    s.ticketNo = QStringLiteral("20261226-0007");
    s.time = QDateTime(QDate(2026, 12, 27), QTime(10, 30, 0));
    s.operatorName = QStringLiteral("小王");
    s.returned = {{QStringLiteral("纯棉T恤"), QStringLiteral("XL"), 2, 59, 0, 118}};
    s.refund = 118;
    // For a plain return taken stays empty and newGoods is 0.
    if (exchange)
        s.taken = {{QStringLiteral("牛仔裤"), {}, 1, newGoods, 0, newGoods}};
    s.newGoods = newGoods;
    s.payment = QStringLiteral("现金");
    // Money is handed over only when the new goods cost more than the refund. The change is 150 -
    // (139 - 118) = 129; in the other rows both figures are 0.
    s.paid = newGoods > s.refund ? 150 : 0;
    s.change = newGoods > s.refund ? 150 - (newGoods - s.refund) : 0;
    const Printout p = ReturnSlipPrintout(s, width);
    const QString pdf = printed(printers_.pdfQueue(), p);

    QVERIFY2(std::abs(PdfPageMm(pdf).width() - width) < 0.5, qPrintable(QString::number(PdfPageMm(pdf).width())));
    const QString text = PdfText(pdf);
    for (const QString& e : expected + QStringList{"衣恋服饰", "T20261227-0003", "原小票号", "20261226-0007", "小王",
                                                   "纯棉T恤 (XL)", "2 × 59.00", "七天内凭小票退换"})
        QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" missing from:\n") + text));
    for (const QString& a : absent)
        QVERIFY2(!text.contains(a), qPrintable(a + QStringLiteral(" should not be in:\n") + text));
    // The barcode carries the slip's own number, although the original ticket's number is printed
    // as text too.
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:T20261227-0003")});
}

void tst_printouts::receiptFaceIsCjkAndLegibleAt203Dpi()
{
    // The face must be there, or Qt draws the text in whatever face has the characters.
    QCOMPARE(QFontInfo(PrintFont(24)).family(), PrintFaceFamily);
    const QString pdf = pdfOf(ReceiptPrintout(sampleReceipt(), 58));
    QProcess fonts;
    // pdffonts lists the fonts used in the PDF itself, which shows what the page was drawn with
    // and not merely what is installed.
    fonts.start(QStringLiteral("pdffonts"), {pdf});
    // This also fails when pdffonts cannot be started, so the test needs the tool on the machine.
    QVERIFY(fonts.waitForFinished());
    QVERIFY(QString::fromUtf8(fonts.readAllStandardOutput()).contains(QStringLiteral("WenQuanYi")));
    // In black and white at the printer's resolution the barcode is still read, so its
    // bars are whole dots; text there is at least 24 dots high (the printers' own CJK size).
    QCOMPARE(PdfBarcodes(pdf, 1, 203), QStringList{QStringLiteral("CODE-128:20261226-0007")});
    // 24 dots at 203 dpi are about 3 mm on paper.
    QVERIFY(QFontMetricsF(PrintFont(24)).height() >= 24);
}

void tst_printouts::receiptThroughCupsPdf()
{
    // A PostScript printer's way: the page keeps its size and its barcode still reads.
    if (printers_.cupsPdfQueue().isEmpty())
        QSKIP("cups-pdf runs only under root");
    // A ticket number used by no other test here, so the barcode proves that the page read is this
    // job's.
    const Printout p = ReceiptPrintout(sampleReceipt(QStringLiteral("20261226-0042")), 58);
    const QString pdf = printed(printers_.cupsPdfQueue(), p);
    QVERIFY(std::abs(PdfPageMm(pdf).width() - 58) < 0.5);
    QVERIFY(std::abs(PdfPageMm(pdf).height() - p.pageMm.height()) < 0.5);
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:20261226-0042")});
}

// Sends to the name of a class instead of a queue and expects the same page as from a single
// printer: the size from the layout and a readable barcode.
void tst_printouts::receiptThroughAClassOfPrinters()
{
    // A class is no queue of its own and names no paper: the job takes the destination's
    // way, and its member takes the roll's size.
    const QString printers = printers_.addClass();
    if (printers.isEmpty())
        QSKIP("classes are made on the throwaway CUPS server only");
    const Printout p = ReceiptPrintout(sampleReceipt(QStringLiteral("20261226-0043")), 80);
    const QString pdf = printed(printers, p);
    QVERIFY(SameSizeMm(PdfPageMm(pdf), p.pageMm));
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:20261226-0043")});
}

void tst_printouts::labelsThroughCups_data()
{
    // The same labels are laid out both ways, so only the page count and page size differ between
    // the rows.
    QTest::addColumn<bool>("onSheet");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("pageMm");
    // 3 + 2 labels of 40 × 30 mm: five pages of a label printer, or one A4 sheet.
    QTest::newRow("one label a page") << false << 5 << QSizeF(40, 30);
    QTest::newRow("a sheet of A4") << true << 1 << QSizeF(210, 297);
}

void tst_printouts::labelsThroughCups()
{
    QFETCH(bool, onSheet);
    QFETCH(int, pages);
    QFETCH(QSizeF, pageMm);
    // The last figure of a label is its number of copies: three of A1023, then two of B77.
    const std::vector<GoodsLabel> labels = {{QStringLiteral("A1023"), QStringLiteral("纯棉T恤"), QStringLiteral("XL"), 59, 3},
                                            {QStringLiteral("B77"), QStringLiteral("牛仔裤"), QStringLiteral("32"), 199.5, 2}};
    const QString pdf = printed(printers_.pdfQueue(), LabelsPrintout(shop.name, labels, {40, 30}, onSheet));
    QCOMPARE(PdfPages(pdf), pages);
    // Measures the last page, so on the label printer the size is checked on the fifth label and
    // not on the first.
    const QSizeF page = PdfPageMm(pdf, pages);
    QVERIFY2(SameSizeMm(page, pageMm), qPrintable(QStringLiteral("%1 x %2 mm").arg(page.width()).arg(page.height())));
    // pdftotext puts a blank where Latin letters meet Chinese ones.
    const QString text = PdfText(pdf).remove(u' ');
    for (const QString& expected : {QStringLiteral("衣恋服饰"), QStringLiteral("纯棉T恤"), QStringLiteral("规格:XL"),
                                    QStringLiteral("¥59.00"), QStringLiteral("¥199.50"), QStringLiteral("B77")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    // One name for each copy of B77, whichever way the labels are laid out.
    QCOMPARE(text.count(QStringLiteral("牛仔裤")), 2);
    // A sheet holds five barcodes but two different numbers, and each is expected once. On single
    // labels, pages 1 to 3 are A1023, so page 4 is the first one with B77.
    if (onSheet)
        QCOMPARE(PdfBarcodes(pdf), (QStringList{"CODE-128:A1023", "CODE-128:B77"}));
    else
        QCOMPARE(PdfBarcodes(pdf, 4), QStringList{QStringLiteral("CODE-128:B77")});
}

void tst_printouts::labelPrinterDriversOfCups()
{
    // Label printers CUPS drives itself: a Zebra (ZPL) takes a custom 40 × 30 mm label and
    // a 58 mm receipt's length; a DYMO, whose driver knows its own label sizes only, refuses
    // 40 × 30 mm with the message rather than printing it scaled onto another label.
    if (!printers_.onCups())
        QSKIP("needs the throwaway CUPS server");
    const QString zebra = printers_.addDriverQueue(QStringLiteral("drv:///sample.drv/zebra.ppd"));
    CurrentSpooler().send(zebra, LabelsPrintout(shop.name, {{QStringLiteral("A1"), QStringLiteral("衬衫"), {}, 10, 1}},
                                                {40, 30}, false));
    // What the driver made of the job is ZPL and no PDF, so it is searched for commands instead of
    // being rendered.
    const QByteArray zpl = printers_.driverOutput(zebra);
    // ^XA opens a label format, ^XG places a stored graphic and ^XZ closes the format, so finding
    // them shows that a complete label with an image was sent.
    QVERIFY2(zpl.contains("^XA") && zpl.contains("^XG") && zpl.contains("^XZ"), zpl.left(200).constData());
    // ^PW sets the print width in dots: 40 / 25.4 × 203 = 319.7, given as 319.
    QVERIFY(zpl.contains("^PW319")); // 40 mm at 203 dpi
    CurrentSpooler().send(zebra, ReceiptPrintout(sampleReceipt(), 58));
    // The exact figure would be 58 / 25.4 × 203 = 463.5 dots; the expectation follows the driver's
    // own result.
    QVERIFY(printers_.driverOutput(zebra).contains("^PW462")); // 58 mm, as the driver rounds it

    const QString dymo = printers_.addDriverQueue(QStringLiteral("drv:///sample.drv/dymo.ppd"));
    // send() has to throw here. If it returns, QFAIL records the failure and leaves the function;
    // an exception of another type is not caught and fails the test as well.
    try {
        CurrentSpooler().send(dymo, LabelsPrintout(shop.name, {{QStringLiteral("A1"), QStringLiteral("衬衫"), {}, 10, 1}},
                                                   {40, 30}, false));
        QFAIL("the DYMO took a label size it has not");
    } catch (const PrintFailure& e) {
        QVERIFY2(e.text().contains(dymo) && e.text().contains(QStringLiteral("40 × 30 mm")), qPrintable(e.text()));
    }
}

void tst_printouts::failuresNameThePrinter_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("says");
    QTest::newRow("none chosen") << "" << "没有选择打印机";
    QTest::newRow("no such printer") << "kestrova-gone" << "找不到打印机 \"kestrova-gone\"";
    QTest::newRow("refuses jobs") << TestPrinters::refusing() << "拒绝接受打印任务";
    QTest::newRow("stopped") << TestPrinters::stopped() << "已停止";
    // The size in the message is the one of the label that the test sends, so the two have to
    // change together.
    QTest::newRow("no custom paper") << TestPrinters::namedSizesOnly() << "不能使用 40 × 30 mm 的纸";
}

// Sends one small label to a printer that cannot take it and checks that the exception's text
// gives both the reason and the printer's name.
void tst_printouts::failuresNameThePrinter()
{
    QFETCH(QString, printer);
    QFETCH(QString, says);
    // The first two rows need no prepared queue and so run with any spooler; the others name
    // queues set up on the test server.
    if (!printers_.onCups() && !printer.isEmpty() && printer != u"kestrova-gone")
        QSKIP("this printer exists on the throwaway CUPS server only");
    try {
        CurrentSpooler().send(printer, LabelsPrintout(shop.name, {{QStringLiteral("A1"), QStringLiteral("衬衫"), {}, {}, 1}}, {40, 30}, false));
        QFAIL("the job was taken");
    } catch (const PrintFailure& e) {
        QVERIFY2(e.text().contains(says), qPrintable(e.text()));
        QVERIFY2(e.text().contains(printer), qPrintable(e.text()));
    }
}

void tst_printouts::labelSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused
    QTest::addColumn<int>("perSheet");
    // Counts are written as labels across times labels down. Five labels of 40 mm would take 200
    // of A4's 210 mm, yet four are expected, and eight down although nine would take 270 of 297
    // mm: part of the sheet stays free at the edges.
    QTest::newRow("40 x 30") << "40x30" << "40x30" << 4 * 8;
    QTest::newRow("blanks and a capital X") << " 50 X 30 " << "50x30" << 3 * 8;
    // Nine rows of 29 mm take 261 mm and still fit, one more than at 30 mm.
    QTest::newRow("fractions") << "62.5x29" << "62.5x29" << 3 * 9;
    QTest::newRow("too small") << "19x30" << "" << 0;
    // 200 mm is less than A4's 210 mm, so the limit is the part of the sheet that labels may use,
    // not the paper's width.
    QTest::newRow("wider than a sheet") << "200x30" << "" << 0;
    QTest::newRow("not a size") << "40*30" << "" << 0;
}

// Parses the text and writes the size out again, which shows the normal form: no blanks and a
// small x. A refused text gives no size, which is compared as an empty string, and the count for a
// sheet is then not looked at.
void tst_printouts::labelSizes()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QFETCH(int, perSheet);
    const std::optional<LabelSize> size = LabelSize::parse(text);
    QCOMPARE(size ? size->text() : QString(), parsed);
    if (size)
        QCOMPARE(LabelsPerSheet(*size), perSheet);
}

// QTEST_MAIN supplies the main() with the application object that fonts need. The moc file is
// included because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_printouts)
#include "tst_printouts.moc"
