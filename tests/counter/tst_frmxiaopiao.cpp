/*
 * Checks the ticket query window frmxiaopiao against a small shop of three booked tickets. The
 * fixture books them in its constructor, before a test opens the window, and its helpers work the
 * window as a user would: dates set and a button clicked, a number typed, a row clicked. The tests
 * then read the two grids and the figures label back as text. A grid with nothing to list shows
 * one blank row, so an empty result is a list holding one empty string.
 */
#include "CounterQueries.h"
#include "GridReaders.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "ResultGrid.h"
#include "RetailPrice.h"
#include "SalesRecords.h"
#include "TicketBooking.h"
#include "WindowDriver.h"
#include "frmxiaopiao.h"

#include <QDateEdit>
#include <QLabel>

namespace {

// Model column indexes, counted from 0. They must follow the column order of the two grids, since
// the grids are read and clicked by position.
constexpr int ticketNumberColumn = 1; // 小票号
constexpr int lineNoteColumn = 7;     // 备注

// The ticket query over a shop with three tickets: two on 5 January 2026, one on the 6th.
struct TicketQuery : WindowDriver<frmxiaopiao> {
    TicketQuery()
    {
        shop.addGoods(QStringLiteral("NZ001"), 100, 12.5, QStringLiteral("衬衫"));
        shop.addGoods(QStringLiteral("NZ002"), 100, 20, QStringLiteral("裤子"));
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 19.9);
        SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 35);
        // The booking order fixes the numbers the tests expect: 20260105-0001 with both goods,
        // 20260105-0002 with the trousers, then 20260106-0001.
        book(QDate(2026, 1, 5), {"NZ001", "NZ002"});
        book(QDate(2026, 1, 5), {"NZ002"});
        book(QDate(2026, 1, 6), {"NZ001"});
    }
    void book(const QDate& day, const QStringList& goods)
    {
        Ticket t;
        for (const QString& no : goods)
            t.scan(*ScanGoods(shop.db(), no));
        // Without a discount the due is the plain sum, and 10 fen more are handed over. The first
        // ticket is 1990 + 3500 = 5490 fen, received 5500, change 10.
        const Fen due = t.figures({}).due;
        const TicketOutcome o = BookTicket(shop.db(), t, {}, {QStringLiteral("现金"), due + 10}, QStringLiteral("admin"),
                                           QDateTime(day, QTime(9, 15)));
        if (o.outcome != BookingOutcome::Booked)
            qFatal("ticket not booked");
    }
    ResultGrid* tickets() { return get<ResultGrid>("Grid1"); }
    ResultGrid* lines() { return get<ResultGrid>("Grid2"); }
    QStringList listed() { return GridColumn(*tickets(), ticketNumberColumn); }
    // Both dates are set before the one click on cmdsou, so the search runs over the new range and
    // not half of it.
    void days(const QDate& from, const QDate& to)
    {
        get<QDateEdit>("dtp")->setDate(from);
        get<QDateEdit>("dtp1")->setDate(to);
        click("cmdsou");
    }
    void clickTicket(int row)
    {
        // Rows are counted from 1 here and from 0 in the model, so row 1 is model row 0.
        const QPoint at = tickets()->visualRect(tickets()->model()->index(row - 1, ticketNumberColumn)).center();
        // visualRect answers in viewport coordinates, so the click has to go to the viewport and
        // not to the grid itself.
        QTest::mouseClick(tickets()->viewport(), Qt::LeftButton, {}, at);
    }
};

} // namespace

class tst_frmxiaopiao : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void menuOpensItOnToday();
    void ticketsByDays_data();
    void ticketsByDays();
    void ticketByScannedNumber();
    void pickedTicketShowsLinesAndFigures();
};

void tst_frmxiaopiao::menuOpensItOnToday()
{
    TicketQuery q;
    q.shop.ctx.session = {QStringLiteral("xiaoli"), false};
    const OpenedWindow opened = OpenFromMenu(q.shop.ctx, MenuEntry::TicketQuery);
    QCOMPARE(opened.name, QStringLiteral("frmxiaopiao"));
    QCOMPARE(opened.listed, 1); // none today: the blank row
}

void tst_frmxiaopiao::ticketsByDays_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("one day") << QDate(2026, 1, 5) << QDate(2026, 1, 5)
                             << QStringList{"20260105-0001", "20260105-0002"};
    QTest::newRow("range") << QDate(2026, 1, 4) << QDate(2026, 1, 6)
                           << QStringList{"20260105-0001", "20260105-0002", "20260106-0001"};
    QTest::newRow("a day without tickets") << QDate(2026, 1, 7) << QDate(2026, 1, 7) << QStringList{""};
    // A reversed range must find nothing, not be turned round: the tickets of both days would
    // otherwise appear.
    QTest::newRow("from after to") << QDate(2026, 1, 6) << QDate(2026, 1, 5) << QStringList{""};
}

void tst_frmxiaopiao::ticketsByDays()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, listed);
    TicketQuery q;
    q.open();
    q.days(from, to);
    QCOMPARE(q.listed(), listed);
}

// A receipt's number typed or scanned: the ticket, its lines shown at once.
void tst_frmxiaopiao::ticketByScannedNumber()
{
    TicketQuery q;
    q.open();
    q.type("txtpiaohao", QStringLiteral("20260105-0002"));
    q.enter("txtpiaohao");
    QCOMPARE(q.listed(), QStringList{"20260105-0002"});
    QCOMPARE(GridColumn(*q.lines(), 0), QStringList{"NZ002"});
    // A part of a number is enough: 0105 occurs in both numbers of the 5th and not in
    // 20260106-0001.
    q.retype("txtpiaohao", QStringLiteral("0105"));
    q.click("cmdhao");
    QCOMPARE(q.listed(), (QStringList{"20260105-0001", "20260105-0002"}));
    QCOMPARE(GridColumn(*q.lines(), 0), QStringList{""}); // two found: none picked yet
    q.retype("txtpiaohao", QStringLiteral("20991231-0001"));
    q.enter("txtpiaohao");
    QCOMPARE(q.listed(), QStringList{""});
}

void tst_frmxiaopiao::pickedTicketShowsLinesAndFigures()
{
    // Two tickets hold NZ002, so two sales rows match; the lowest XID is taken as that of the
    // ticket booked first.
    TicketQuery q;
    // The first ticket's trousers deleted in the sales records.
    DeleteSale(q.shop.db(), q.shop.scalar(QStringLiteral("select min(XID) from xiaoshoujilu where xNo = 'NZ002'")).toLongLong());
    q.open();
    q.days(QDate(2026, 1, 5), QDate(2026, 1, 5));
    q.clickTicket(1);
    // The deleted sale's line is still listed with its ticket; the note column alone tells the two
    // lines apart.
    QCOMPARE(GridColumn(*q.lines(), 0), (QStringList{"NZ001", "NZ002"}));
    QCOMPARE(GridColumn(*q.lines(), lineNoteColumn), (QStringList{"", "销售记录已删除"}));
    // The figures stay those of the booking, deleted trousers included: 19.90 + 35.00 = 54.90 due,
    // 55.00 received, 0.10 change.
    const QString figures = q.get<QLabel>("lblpiao")->text();
    for (const char* part : {"20260105-0001", "09:15:00", "admin", "合计: 54.90", "应收: 54.90", "现金 实收: 55.00",
                             "找零: 0.10"})
        QVERIFY2(figures.contains(QString::fromUtf8(part)), qPrintable(figures));
}

QTEST_MAIN(tst_frmxiaopiao)
#include "tst_frmxiaopiao.moc"
