/*
 * Drives the till, returns and ticket query windows against a test shop and checks what comes out
 * of the printer, what the dialogs say and what the database holds. A Counter saves the shop's
 * details, printer choice and goods, opens the till and checks out a fixed basket; the booked
 * ticket then goes on to the printing code, whose PDF is read back. Tests with a printer that
 * fails look at the other side: the booking has to stand and a single dialog has to tell both
 * results. The printer choice travels through the settings file, which is how a test can change
 * printers between two prints.
 */
#include "CounterQueries.h"
#include "CounterReceipts.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "PrinterChoice.h"
#include "RetailPrice.h"
#include "ShopDetails.h"
#include "TestPrinters.h"
#include "WindowDriver.h"
#include "frmshouyin.h"
#include "frmtuihuo.h"
#include "frmxiaopiao.h"

#include "ResultGrid.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTableWidget>

// Receipts at the counter: printed after 结账 without a dialog, what they show, a receipt that
// cannot print beside a booking that stands, and printing one again from the ticket query.
class tst_receipts : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the locale is fixed before a window is
    // opened or an amount compared.
    void initTestCase() { PinTestLocale(); }
    void printedAfterCheckout_data();
    void printedAfterCheckout();
    void notPrintedWhenOff();
    void failedReceiptLeavesTheBooking_data();
    void failedReceiptLeavesTheBooking();
    void printedAgainFromTheTicketQuery();
    void returnSlipAfterAnExchange();
    void slipPrintedAfterTheReturnsWindow_data();
    void slipPrintedAfterTheReturnsWindow();
    void failedSlipLeavesTheReturn();

private:
    // Shared by the tests, so finished jobs add up over the run: a test has to compare counts or
    // take the latest PDF, not expect an empty queue.
    TestPrinters printers_;
};

namespace {

// A till opened on its own shop with two kinds of goods, ready to sell. Each test makes a new one,
// so tickets, stock and dialogs start afresh.
struct Counter : WindowDriver<frmshouyin> {
    // Stores the details, the printer choice, the goods and their prices before the window opens,
    // so the till starts on complete data. Printer, paper width and automatic printing are what
    // the tests vary.
    Counter(const QString& printer, int width, bool printAfter)
    {
        // The session's user name is what the receipts and slips are expected to show as the
        // operator.
        shop.ctx.session = {QStringLiteral("xiaoli"), false};
        SaveShopDetails(shop.db(), {QStringLiteral("衣恋服饰"), QStringLiteral("幸福路 18 号"), {}, QStringLiteral("七天内凭小票退换")});
        PrinterChoice c;
        c.receiptPrinter = printer;
        c.receiptWidthMm = width;
        c.printAfterCheckout = printAfter;
        c.save(shop.ctx.settingsFilePath());
        // The second argument is the stock: 10 of NZ001 and 5 of NZ002, which later checks on hNum
        // count from.
        shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 5, 20, QStringLiteral("裤子"));
        // These are the prices the till sells at: 2 × 19.90 + 35.00 = 74.80 for the basket of
        // checkOut().
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        // The callback keeps a pointer to the shop's context, so the context has to outlive the
        // window.
        AppContext* ctx = &shop.ctx;
        open(nullptr, [ctx](const BookedTicket& t, QWidget* w) { HandOnTicket(*ctx, t, w); });
    }
    // Return in the number box is what puts the goods on the ticket, as a scanner ending its input
    // with Return would.
    void scan(const QString& number)
    {
        retype("txtbianhao", number);
        enter("txtbianhao");
    }
    // Two of NZ001 and one NZ002 paid with 100 in cash: 74.80 due, 25.20 change; with the odd
    // fen taken off, 74.00 due and 26.00 change.
    QString checkOut(bool oddFenOff = false)
    {
        // The same number scanned twice becomes one line with quantity 2, so three scans book two
        // lines.
        scan(QStringLiteral("NZ001"));
        scan(QStringLiteral("NZ001"));
        scan(QStringLiteral("NZ002"));
        // Pressed after the last scan, so it works on the sum of all the goods: 74.80 becomes
        // 74.00.
        if (oddFenOff)
            click("cmdmoling");
        type("txtshishou", QStringLiteral("100"));
        click("cmdjiezhang");
        // The highest PID is the latest ticket. If nothing was booked, the result is an empty
        // string, so a test can tell a failed checkout from a booked one.
        return shop.scalar(QStringLiteral("select pNo from xiaopiao order by PID desc")).toString();
    }
    // SQL cannot bind a table name as a parameter, so it is put into the statement's text; pass
    // only table names written in the tests.
    qint64 count(const char* table)
    {
        return shop.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toLongLong();
    }
};

// Through the menu's own opener, as the till opens it: on the ticket, each line's quantity
// coming back (by row of the ticket), then the new goods scanned for an exchange.
void ReturnThroughTheMenu(AppContext& ctx, const QString& ticket, const QList<int>& back, const QStringList& newGoods)
{
    // Set up before the window opens, because the opener at the end blocks until the modal window
    // closes. The captures by reference hold for the same reason: this function is still running
    // while the steps are carried out.
    WhenModalOpens<frmtuihuo>(
        [&](frmtuihuo& w) {
            // Fills a box and presses Return, which is what makes the window look up the ticket or
            // add the goods.
            auto enter = [&](const char* box, const QString& text) {
                auto* edit = w.findChild<QLineEdit*>(QLatin1String(box));
                edit->setText(text);
                QTest::keyClick(edit, Qt::Key_Return);
            };
            enter("txtpiaohao", ticket);
            auto* lines = w.findChild<QTableWidget*>(QStringLiteral("gridtui"));
            // Entry n of back belongs to row n of the ticket, and 0 leaves that row alone. The
            // quantity goes into the last column. The list must not be longer than the ticket has
            // lines, since item() gives null for a row that does not exist.
            for (int row = 0; row < back.size(); ++row)
                if (back[row] > 0)
                    lines->item(row, lines->columnCount() - 1)->setText(QString::number(back[row]));
            for (const QString& goods : newGoods)
                enter("txtxinbianhao", goods);
            QTest::mouseClick(w.findChild<QAbstractButton*>(QStringLiteral("cmdqueding")), Qt::LeftButton);
            // Ends the modal loop; without it the call that opened the window would not return and
            // the test would hang.
            w.close();
        },
        QStringLiteral("frmtuihuo"));
    // The window opens and is worked through within this call, so the return is booked or refused
    // by the time it comes back.
    ShopWindows(ctx).at(MenuEntry::Returns)(nullptr);
}

} // namespace

void tst_receipts::printedAfterCheckout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("oddFenOff");
    QTest::addColumn<QStringList>("figures");
    // 100.00 paid less 74.80 due gives 25.20 change.
    QTest::newRow("58 mm") << 58 << false << QStringList{"74.80", "25.20"};
    // The lines show their amounts before the ticket's discount, which is a line of its own.
    QTest::newRow("80 mm, odd fen off") << 80 << true << QStringList{"74.80", "整单优惠", "-0.80", "74.00", "26.00"};
}

// Checks out with automatic printing on and compares the page with the basket: goods, amounts,
// operator, payment, and the ticket number as text and as barcode.
void tst_receipts::printedAfterCheckout()
{
    QFETCH(int, width);
    QFETCH(bool, oddFenOff);
    QFETCH(QStringList, figures);
    Counter c(printers_.pdfQueue(), width, true);
    const QString ticket = c.checkOut(oddFenOff);
    QVERIFY(!ticket.isEmpty());
    QVERIFY2(c.shop.dialogs.shown.isEmpty(), qPrintable(c.shop.dialogs.lastText())); // no dialog at all
    const QString pdf = printers_.lastPdf();
    // Both heights are set to 0, so only the widths are compared; the length depends on what is
    // printed.
    QVERIFY(SameSizeMm(QSizeF(PdfPageMm(pdf).width(), 0), QSizeF(width, 0)));
    const QString text = PdfText(pdf);
    for (const QString& expected : figures + QStringList{"衣恋服饰", ticket, "xiaoli", "衬衫", "2 × 19.90", "39.80", "35.00",
                                                         "现金", "100.00", "七天内凭小票退换"})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    // A first print must not carry the mark of a repeated one.
    QVERIFY(!text.contains(QStringLiteral("重打")));
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:") + ticket});
}

void tst_receipts::notPrintedWhenOff()
{
    Counter c(printers_.pdfQueue(), 58, false);
    // The queue also holds jobs of earlier tests, so the count before the checkout is what the
    // later one is measured against.
    const int done = printers_.jobsDone();
    const QString ticket = c.checkOut();
    // With printing off, the ticket number is told in a dialog; when a receipt is printed, no
    // dialog is expected.
    QCOMPARE(c.shop.dialogs.texts(), QStringList{QStringLiteral("结账成功! 小票号: %1").arg(ticket)});
    QCOMPARE(printers_.jobsDone(), done);
}

void tst_receipts::failedReceiptLeavesTheBooking_data()
{
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("says");
    // A name that no queue has, so this row also runs without the throwaway server.
    QTest::newRow("printer gone") << "kestrova-unplugged" << "找不到打印机";
    QTest::newRow("printer stopped") << TestPrinters::stopped() << "已停止";
    QTest::newRow("refuses jobs") << TestPrinters::refusing() << "拒绝接受打印任务";
}

// The sale is booked whether or not the paper comes out: the test reads the dialog first and then
// the tables.
void tst_receipts::failedReceiptLeavesTheBooking()
{
    QFETCH(QString, printer);
    QFETCH(QString, says);
    if (!printers_.onCups() && printer != u"kestrova-unplugged")
        QSKIP("this printer exists on the throwaway CUPS server only");
    Counter c(printer, 58, true);
    const QString ticket = c.checkOut();
    // One dialog has to carry everything: the booking's success, the printer, the reason, and
    // 小票查询, the place to print the ticket again.
    QCOMPARE(c.shop.dialogs.shown.size(), 1);
    const QString text = c.shop.dialogs.lastText();
    QVERIFY2(text.startsWith(QStringLiteral("结账成功! 小票号: %1").arg(ticket)) && text.contains(printer)
                 && text.contains(says) && text.contains(QStringLiteral("小票查询")),
             qPrintable(text));
    QCOMPARE(c.count("xiaopiao"), 1);
    // Two lines for three scans, and the stock of NZ001 goes from 10 to 8.
    QCOMPARE(c.count("xiaoshoujilu"), 2);
    QCOMPARE(c.shop.scalar(QStringLiteral("select hNum from Huopin where hNo = 'NZ001'")).toDouble(), 8.0);
}

void tst_receipts::printedAgainFromTheTicketQuery()
{
    // The first receipt is meant to fail, so the page read at the end can only come from the
    // second print.
    Counter c(QStringLiteral("kestrova-unplugged"), 58, true);
    const QString ticket = c.checkOut();
    // The file is changed while the till is open, so the reprint has to go by the choice saved
    // last and not by the one the till started with.
    PrinterChoice choice = PrinterChoice::load(c.shop.ctx.settingsFilePath());
    choice.receiptPrinter = printers_.pdfQueue();
    choice.save(c.shop.ctx.settingsFilePath());

    AppContext* ctx = &c.shop.ctx;
    // The last argument of PrintTicketReceipt is what marks the print as a repeated one; the page
    // is checked for 重打 below.
    frmxiaopiao query(c.shop.ctx, nullptr,
                      [ctx](qint64 id, QWidget* w) { PrintTicketReceipt(*ctx, w, id, true); });
    query.show();
    QVERIFY(QTest::qWaitForWindowExposed(&query));
    auto* reprint = query.findChild<QAbstractButton*>(QStringLiteral("cmdchongda"));
    QVERIFY(reprint);
    query.findChild<ResultGrid*>(QStringLiteral("Grid1"))->setCurrentRow(1); // today's one ticket
    QTest::mouseClick(reprint, Qt::LeftButton);
    const QString text = PdfText(printers_.lastPdf());
    QVERIFY2(text.contains(QStringLiteral("重打")) && text.contains(ticket) && text.contains(QStringLiteral("74.80")),
             qPrintable(text));
}

// Hands a slip straight to HandOnReturn() without the returns window, which allows a refund and
// new goods of chosen amounts.
void tst_receipts::returnSlipAfterAnExchange()
{
    // The exchange's new goods are a booked ticket (here the one checked out, odd fen off): its
    // lines on the slip add up to what was due for them; the shop comes from the shop's data.
    Counter c(printers_.pdfQueue(), 58, true);
    c.checkOut(true);
    printers_.lastPdf(); // the ticket's own receipt
    // The shop has just one ticket, so the query needs no condition.
    const qint64 id = c.shop.scalar(QStringLiteral("select PID from xiaopiao")).toLongLong();
    ReturnSlip slip;
    slip.returnNo = QStringLiteral("T20261227-0001");
    slip.ticketNo = QStringLiteral("20261220-0004");
    slip.time = QDateTime::currentDateTime();
    slip.operatorName = QStringLiteral("xiaoli");
    slip.returned = {{QStringLiteral("外套"), {}, 1, 80, 0, 80}};
    slip.refund = 80;
    // The discount of 0.80 is spread over the lines in proportion: 39.80 × 74 / 74.80 = 39.37 and
    // 35.00 × 74 / 74.80 = 34.63, together 74.00.
    slip.taken = BookedLines(c.shop.db(), id);
    slip.newGoods = 74;
    slip.payment = QStringLiteral("现金");
    // The slip carries no shop details at this point, yet the name and footer are expected on
    // paper. The refund of 80 less 74 for the new goods leaves 6.00 to give back.
    HandOnReturn(c.shop.ctx, slip, QStringLiteral("退货成功!"), &c.window());
    QVERIFY2(c.shop.dialogs.shown.isEmpty(), qPrintable(c.shop.dialogs.lastText()));
    const QString text = PdfText(printers_.lastPdf());
    for (const QString& expected : QStringList{"衣恋服饰", "换货单", "外套", "衬衫", "39.37", "34.63", "应退", "6.00", "七天内凭小票退换"})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
}

void tst_receipts::slipPrintedAfterTheReturnsWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("back"); // shirts, trousers of the ticket
    QTest::addColumn<QStringList>("newGoods");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("figures"); // a label and its amount, on one line of the slip
    QTest::addColumn<QStringList>("absent");
    // Row 0 of the ticket is the shirts and row 1 the trousers, so {0, 1} returns the one pair of
    // trousers for 35.00.
    QTest::newRow("return") << 58 << QList<int>{0, 1} << QStringList{} << QStringList{"退货单", "原小票号", "裤子"}
                            << QStringList{"退货金额 35.00", "应退 35.00", "退款方式 现金"}
                            << QStringList{"换货单", "换取", "实收"};
    // The window takes the difference as it is: 实收 is that difference, not the new goods' due.
    QTest::newRow("exchange, customer pays") << 80 << QList<int>{1, 0} << QStringList{"NZ002"}
                                             << QStringList{"换货单", "换取", "衬衫", "裤子"}
                                             << QStringList{"退货金额 19.90", "新货金额 35.00", "应补 15.10", "实收 15.10",
                                                            "找零 0.00"}
                                             << QStringList{"应退", "退款方式"};
    // Trousers back for 35.00 and a shirt taken for 19.90 leave 15.10 for the customer.
    QTest::newRow("exchange, money back") << 58 << QList<int>{0, 1} << QStringList{"NZ001"}
                                          << QStringList{"换货单", "裤子", "衬衫"}
                                          << QStringList{"退货金额 35.00", "新货金额 19.90", "应退 15.10"}
                                          << QStringList{"应补", "实收"};
}

// Goes the whole way: sells the basket, returns part of it through the menu, and compares the slip
// with the figures of the row.
void tst_receipts::slipPrintedAfterTheReturnsWindow()
{
    QFETCH(int, width);
    QFETCH(QList<int>, back);
    QFETCH(QStringList, newGoods);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, absent);
    Counter c(printers_.pdfQueue(), width, true);
    const QString ticket = c.checkOut();
    // Taken out of the way first, so that the next PDF read is the slip and not the receipt
    // printed by checkOut().
    printers_.lastPdf(); // the ticket's own receipt
    ReturnThroughTheMenu(c.shop.ctx, ticket, back, newGoods);
    const QString returnNo = c.shop.scalar(QStringLiteral("select tNo from tuihuo")).toString();
    // If nothing was booked, the failure shows the dialogs' texts, where the window gave its
    // reason.
    QVERIFY2(!returnNo.isEmpty(), qPrintable(c.shop.dialogs.texts().join('\n')));
    QVERIFY2(c.shop.dialogs.shown.isEmpty(), qPrintable(c.shop.dialogs.lastText())); // printed, nothing to say
    const QString pdf = printers_.lastPdf();
    QVERIFY(SameSizeMm(QSizeF(PdfPageMm(pdf).width(), 0), QSizeF(width, 0)));
    const QString text = PdfText(pdf);
    for (const QString& expected : shown + QStringList{"衣恋服饰", returnNo, ticket, "xiaoli", "七天内凭小票退换"})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    // Each figure is split at its blank into a label and an amount, so neither part may contain a
    // blank itself.
    for (const QString& figure : figures) {
        const QStringList labelAmount = figure.split(u' ');
        // Escaping makes the point in 35.00 match only a point, and the closing lookahead keeps an
        // amount from matching the start of a longer number.
        const QRegularExpression onOneLine(QRegularExpression::escape(labelAmount[0]) + QStringLiteral("\\s+")
                                           + QRegularExpression::escape(labelAmount[1]) + QStringLiteral("(?![0-9])"));
        QVERIFY2(text.contains(onOneLine), qPrintable(figure + QStringLiteral(" missing from:\n") + text));
    }
    for (const QString& unexpected : absent)
        QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + QStringLiteral(" on:\n") + text));
    // Both numbers are printed as text, but only the return's own number may be in the barcode.
    QCOMPARE(PdfBarcodes(pdf), QStringList{QStringLiteral("CODE-128:") + returnNo});
}

// The counterpart for returns of a receipt that cannot print: the return stays booked, and the
// dialog names the return, the missing slip and the printer.
void tst_receipts::failedSlipLeavesTheReturn()
{
    Counter c(QStringLiteral("kestrova-unplugged"), 58, true);
    const QString ticket = c.checkOut();
    // Cleared so that the count below covers only the return's own dialog.
    c.shop.dialogs.shown.clear(); // the ticket's own unprinted receipt
    ReturnThroughTheMenu(c.shop.ctx, ticket, {0, 1}, {});
    const QString returnNo = c.shop.scalar(QStringLiteral("select tNo from tuihuo")).toString();
    QVERIFY(!returnNo.isEmpty());
    QCOMPARE(c.shop.dialogs.shown.size(), 1);
    const QString text = c.shop.dialogs.lastText();
    QVERIFY2(text.startsWith(QStringLiteral("退货成功! 退货单号: %1").arg(returnNo)) && text.contains(QStringLiteral("退货单没有打印"))
                 && text.contains(QStringLiteral("kestrova-unplugged")),
             qPrintable(text));
    // One of five was sold and came back, so the stock is 5 again although no slip was printed.
    QCOMPARE(c.shop.scalar(QStringLiteral("select hNum from Huopin where hNo = 'NZ002'")).toDouble(), 5.0);
}

QTEST_MAIN(tst_receipts)
#include "tst_receipts.moc"
