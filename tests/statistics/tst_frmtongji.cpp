/*
 * Drives the statistics window over a small test shop and compares its labels, charts, tooltips,
 * saved pictures and printed reports with known figures. Each test builds its own Statistics,
 * whose constructor writes the sales and goods before open() lets the window read them. Most tests
 * then set a range with pick(), press Enter or click, and read the result back through figures(),
 * bars() and label(). The shop's dialogs take file names queued by the test and record what was
 * shown, so a test can check the messages afterwards.
 */
#include "FileSizeLimit.h"
#include "Openers.h"
#include "StatisticsCharts.h"
#include "StatisticsReport.h"
#include "WindowDriver.h"
#include "frmtongji.h"
#include "Today.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolTip>

#include <cerrno>
#include <cstring>

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// The expected numbers in the tests rest on these sales. In the order count, quantity, revenue and
// profit, November has 1, 4, 200 and 60, December 3, 4, 235 and 50, January 2, 7, 240 and 65. A
// changed sale changes those numbers in several tests.
struct Statistics : WindowDriver<frmtongji> {
    Statistics()
    {
        shop.ctx.session = {QStringLiteral("xiaoli"), false};
        // day, goods, quantity, sale price, profit: revenue is quantity × price
        sale(d(2025, 11, 30), "A01", 4, 50, 60);
        sale(d(2025, 12, 1), "A01", 2, 50, 30);
        // With no profit stored, this sale counts in the other figures but leaves December's
        // profit at 30 + 20 = 50.
        sale(d(2025, 12, 31), "B02", 1, 80, QVariant());
        sale(d(2025, 12, 31), "A01", 1, 55, 20);
        sale(d(2026, 1, 1), "C03", 3, 20, 15);
        sale(d(2026, 1, 31), "B02", 4, 45, 50);
        shop.addGoods(QStringLiteral("A01"), 10, 12.5);
        shop.addGoods(QStringLiteral("B02"), 4, 3);
        // Without a category, the stock of B02, worth 4 × 3 = 12, has to appear under 未分类 in the
        // stock chart.
        shop.db().exec(QStringLiteral("update Huopin set hLeibie = null where hNo = 'B02'"));
    }

    // profit is stored as given, not worked out from the prices, so a test can choose any figure
    // or a null. Name, category, unit and purchase price are the same for all sales; goods differ
    // by number alone.
    void sale(QDate day, const char* no, double num, double price, const QVariant& profit)
    {
        shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, "
                                      "xRukujia, xXiaojia, xLirun) values (?, ?, '衬衫', '男装', ?, '件', 1, ?, ?)"),
                       {day, QString::fromLatin1(no), num, price, profit});
    }

    QString label(const QString& name) { return get<QLabel>(name)->text(); }
    // The four labels of a group in order: number of sales, quantity, revenue, profit. lblben is
    // the chosen range and lblshang the one before it.
    QStringList figures(const char* group)
    {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << label(QStringLiteral("%1(%2)").arg(QLatin1String(group)).arg(i));
        return out;
    }
    QChart* chart(const char* name) { return get<QChartView>(QString::fromLatin1(name))->chart(); }
    // Null when the chart is empty or its first series has no bars. The set belongs to the chart,
    // so ask for it again after a new read instead of keeping the pointer.
    QBarSet* bars(const char* name)
    {
        const QList<QAbstractSeries*> series = chart(name)->series();
        auto* bar = series.isEmpty() ? nullptr : qobject_cast<QAbstractBarSeries*>(series.first());
        return bar && !bar->barSets().isEmpty() ? bar->barSets().first() : nullptr;
    }
    QStringList periodLabels()
    {
        const QList<QAbstractAxis*> axes = chart("chtsales")->axes(Qt::Horizontal);
        auto* axis = axes.isEmpty() ? nullptr : qobject_cast<QCategoryAxis*>(axes.first());
        return axis ? axis->categoriesLabels() : QStringList();
    }
    // Only sets the dates. The window takes them up by itself a moment later, so a caller either
    // presses Enter to read at once or waits with QTRY_COMPARE.
    void pick(DateRange range)
    {
        get<QDateEdit>(QStringLiteral("dtp"))->setDate(range.from);
        get<QDateEdit>(QStringLiteral("dtp1"))->setDate(range.to);
    }
    QString file(const QString& name) { return QDir(shop.folder()).filePath(name); }
};

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program that can't start or runs past 30 seconds isn't reported: whatever output there is,
// possibly none, comes back, and the caller's check of the text fails.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

Q_DECLARE_METATYPE(DateRange)

class tst_frmtongji : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void menuOpensTheWindow();
    void opensOnThisMonthByDay();
    void datesAndGrouping_data();
    void datesAndGrouping();
    void failedReadIsShownAndTheWindowGoesOn();
    void enterReadsTheDatesAtOnce();
    void emptyRangeShowsEmptyChartsAndANote_data();
    void emptyRangeShowsEmptyChartsAndANote();
    void bestGoodsAndStock();
    void todaysSummary();
    void tooltipsGiveTheExactFigure();
    void savesThePictureOnShow_data();
    void savesThePictureOnShow();
    void printsTheReportAsPdf_data();
    void printsTheReportAsPdf();
    void failedWriteLeavesTheEarlierFile_data();
    void failedWriteLeavesTheEarlierFile();
};

void tst_frmtongji::menuOpensTheWindow()
{
    Statistics s;
    QString opened;
    // The menu entry opens the window modally and returns only when it is closed, so the closing
    // is queued beforehand and runs in the window's event loop. If no modal window is up, opened
    // stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            w->close();
        }
    });
    ShopWindows(s.shop.ctx).at(MenuEntry::Statistics)(nullptr);
    QCOMPARE(opened, QStringLiteral("frmtongji"));
}

void tst_frmtongji::opensOnThisMonthByDay()
{
    // The test and the window read the clock separately, so a change of day between them would
    // break the comparisons.
    AwayFromMidnight();
    Statistics s;
    const QDate today = QDate::currentDate();
    s.sale(today, "A01", 2, 10, 4);
    s.open();
    QCOMPARE(s.window().windowTitle(), QStringLiteral("营业统计"));
    QCOMPARE(s.get<QDateEdit>("dtp")->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(s.get<QDateEdit>("dtp1")->date(), QDate(today.year(), today.month(), today.daysInMonth()));
    QVERIFY(s.get<QRadioButton>("optri")->isChecked());
    QCOMPARE(s.figures("lblben"), (QStringList{"1", "2", "20", "4"}));
    QCOMPARE(s.bars("chtsales")->count(), today.daysInMonth());
    QCOMPARE(s.label("lblnote"), QString());
    QVERIFY(s.shop.dialogs.shown.isEmpty());
}

void tst_frmtongji::datesAndGrouping_data()
{
    QTest::addColumn<DateRange>("range");
    QTest::addColumn<bool>("byMonth");
    QTest::addColumn<QStringList>("figures");
    QTest::addColumn<QStringList>("previous");
    QTest::addColumn<QString>("previousRange");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<qreal>>("revenue");
    // A whole month is compared with the whole month before, though November is a day shorter.
    // Revenue is 2 × 50 = 100 on the 1st and 80 + 55 = 135 on the 31st, which shows that both end
    // days are included. An empty label list means that the labels aren't checked.
    QTest::newRow("December by day, the 1st and the 31st")
        << DateRange{d(2025, 12, 1), d(2025, 12, 31)} << false << QStringList{"3", "4", "235", "50"}
        << QStringList{"1", "4", "200", "60"} << "2025年11月1日 至 2025年11月30日" << QStringList{}
        << QList<qreal>{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 135};
    // Three whole months step back three whole months, and the revenue adds up to 200 + 235 + 240
    // = 675.
    QTest::newRow("across the year's end by month")
        << DateRange{d(2025, 11, 1), d(2026, 1, 31)} << true << QStringList{"6", "15", "675", "175"}
        << QStringList{"0", "0", "0", "0"} << "2025年8月1日 至 2025年10月31日"
        << QStringList{"2025年11月", "2025年12月", "2026年1月"} << QList<qreal>{200, 235, 240};
    // A range not made of whole months steps back by its number of days, here two.
    QTest::newRow("a few days across the year's end by day")
        << DateRange{d(2025, 12, 31), d(2026, 1, 1)} << false << QStringList{"3", "5", "195", "35"}
        << QStringList{"0", "0", "0", "0"} << "2025年12月29日 至 2025年12月30日" << QStringList{"12月31日", "1月1日"}
        << QList<qreal>{135, 60};
}

void tst_frmtongji::datesAndGrouping()
{
    QFETCH(DateRange, range);
    QFETCH(bool, byMonth);
    QFETCH(QStringList, figures);
    QFETCH(QStringList, previous);
    QFETCH(QString, previousRange);
    QFETCH(QStringList, labels);
    QFETCH(QList<qreal>, revenue);
    Statistics s;
    s.open();
    s.pick(range);
    if (byMonth)
        QTest::mouseClick(s.get<QRadioButton>("optyue"), Qt::LeftButton);
    // By day, nothing but the new dates has asked for a read, so this waits for the window to
    // notice them. The checks after it don't wait: they rely on the same read having filled the
    // other labels and the charts.
    QTRY_COMPARE(s.figures("lblben"), figures);
    QCOMPARE(s.figures("lblshang"), previous);
    QCOMPARE(s.label("lblbenqi"), RangeText(range));
    QCOMPARE(s.label("lblshangqi"), previousRange);
    QList<qreal> bars;
    for (int i = 0; i < s.bars("chtsales")->count(); ++i)
        bars << s.bars("chtsales")->at(i);
    QCOMPARE(bars, revenue);
    if (!labels.isEmpty())
        QCOMPARE(s.periodLabels(), labels);
    // Back to days: the same totals, a bar a day.
    if (byMonth) {
        QTest::mouseClick(s.get<QRadioButton>("optri"), Qt::LeftButton);
        QCOMPARE(s.figures("lblben"), figures);
        // daysTo() gives the difference, so 1 is added to count both end days: 30 + 31 + 31 = 92
        // bars. Over so long a range the axis still names months.
        QCOMPARE(s.bars("chtsales")->count(), int(range.from.daysTo(range.to) + 1));
        QCOMPARE(s.periodLabels(), (QStringList{"2025年11月", "2025年12月", "2026年1月"}));
    }
    QVERIFY(s.shop.dialogs.shown.isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_frmtongji::failedReadIsShownAndTheWindowGoesOn()
{
    Statistics s;
    // Without the table the opening read fails with an error that names it. Renaming it back lets
    // the next read in the same window succeed.
    s.shop.db().exec(QStringLiteral("alter table jinhuojilu rename to jinhuojilu_away"));
    s.open();
    QCOMPARE(s.shop.dialogs.shown.size(), 1);
    QCOMPARE(s.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY2(s.shop.dialogs.shown[0].text.contains(QStringLiteral("jinhuojilu")), qPrintable(s.shop.dialogs.lastText()));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    s.shop.db().exec(QStringLiteral("alter table jinhuojilu_away rename to jinhuojilu"));
    s.pick({d(2025, 12, 1), d(2025, 12, 31)});
    s.enter("dtp");
    QCOMPARE(s.figures("lblben"), (QStringList{"3", "4", "235", "50"}));
    QCOMPARE(s.shop.dialogs.shown.size(), 1);
}

void tst_frmtongji::enterReadsTheDatesAtOnce()
{
    Statistics s;
    s.open();
    s.pick({d(2026, 1, 1), d(2026, 1, 31)});
    // No waiting compare follows, so Enter has to finish the read before it returns. January gives
    // 3 + 4 = 7 pieces and 60 + 180 = 240.
    s.enter("dtp1");
    QCOMPARE(s.figures("lblben"), (QStringList{"2", "7", "240", "65"}));
}

void tst_frmtongji::emptyRangeShowsEmptyChartsAndANote_data()
{
    QTest::addColumn<DateRange>("range");
    QTest::newRow("no sales in it") << DateRange{d(2026, 3, 1), d(2026, 3, 31)};
    // A reversed range counts as empty: it gets the note and no message box.
    QTest::newRow("first day after the last") << DateRange{d(2026, 1, 31), d(2025, 12, 1)};
}

void tst_frmtongji::emptyRangeShowsEmptyChartsAndANote()
{
    QFETCH(DateRange, range);
    Statistics s;
    s.open();
    s.pick(range);
    s.enter("dtp");
    QCOMPARE(s.label("lblnote"), NoSalesNote);
    QCOMPARE(s.figures("lblben"), (QStringList{"0", "0", "0", "0"}));
    for (const char* chart : {"chtsales", "chtprofit", "chtquantity"})
        QVERIFY2(s.chart(chart)->series().isEmpty(), chart);
    QVERIFY(s.bars("chtstock")); // the stock is there whatever the range
    QVERIFY(s.shop.dialogs.shown.isEmpty());
    s.pick({d(2025, 12, 1), d(2025, 12, 31)});
    s.enter("dtp");
    QCOMPARE(s.label("lblnote"), QString());
}

void tst_frmtongji::bestGoodsAndStock()
{
    Statistics s;
    s.open();
    s.pick({d(2025, 12, 1), d(2026, 1, 31)});
    s.enter("dtp");
    // Horizontal bars run upwards: the best goods is the last bar, drawn at the top.
    const auto shown = [&](const char* name) {
        QStringList out;
        auto* axis = qobject_cast<QBarCategoryAxis*>(s.chart(name)->axes(Qt::Vertical).value(0));
        for (int i = 0; i < s.bars(name)->count(); ++i)
            out.prepend(QStringLiteral("%1=%2").arg(axis->at(i)).arg(s.bars(name)->at(i)));
        return out;
    };
    // A01 earns 30 + 20, and B02 gets 50 from January alone, as its December sale has no profit;
    // the tie is listed by goods number. By quantity B02 leads with 1 + 4, and A01 with 2 + 1 ties
    // with C03.
    QCOMPARE(shown("chtprofit"), (QStringList{"A01 衬衫=50", "B02 衬衫=50", "C03 衬衫=15"}));
    QCOMPARE(shown("chtquantity"), (QStringList{"B02 衬衫=5", "A01 衬衫=3", "C03 衬衫=3"}));
    auto* categories = qobject_cast<QBarCategoryAxis*>(s.chart("chtstock")->axes(Qt::Horizontal).value(0));
    QCOMPARE(categories->categories(), (QStringList{"男装", "未分类"}));
    QCOMPARE(s.bars("chtstock")->at(0), 125.0);
    QCOMPARE(s.bars("chtstock")->at(1), 12.0);
}

void tst_frmtongji::todaysSummary()
{
    AwayFromMidnight();
    Statistics s;
    const QDate today = QDate::currentDate();
    // The day's revenue is 2 × 10.5 + 0.2 = 21.2, and the missing profit leaves 0.1. The purchase
    // below costs 3 × 0.1, which in binary is 0.30000000000000004 and has to show as 0.3.
    s.sale(today, "A01", 2, 10.5, QVariant());
    s.sale(today, "B02", 1, 0.2, 0.1);
    // Yesterday's large sale would stand out in any figure that took in more than today.
    s.sale(today.addDays(-1), "B02", 100, 100, 100);
    s.shop.db().exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum) values (?, 'A01', '王', 0.1, 3)"),
                     {today});
    s.open();
    QStringList shown;
    for (int i = 0; i < 7; ++i)
        shown << s.label(QStringLiteral("lbljinri(%1)").arg(i));
    QCOMPARE(shown, (QStringList{"2", "3", "21.2", "0.1", "1", "3", "0.3"}));
    QCOMPARE(s.label("lbltodaytitle"), QStringLiteral("今日小结(%1)").arg(DayText(today)));
}

void tst_frmtongji::tooltipsGiveTheExactFigure()
{
    Statistics s;
    s.open();
    s.pick({d(2025, 12, 1), d(2025, 12, 31)});
    s.enter("dtp");
    QChartView* view = s.get<QChartView>("chtsales");
    // Emitting the signal takes the place of moving the mouse over a bar. Bars count from 0, so
    // index 30 is the 31st, where 80 + 55 = 135 and the only stored profit is 20.
    emit s.bars("chtsales")->hovered(true, 30);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("2025年12月31日\n营业额: 135 元\n利润: 20 元\n销售笔数: 2  件数: 2"));
    auto* line = qobject_cast<QLineSeries*>(view->chart()->series().value(1));
    // The point lies a little beside the first day: x = 0.2 has to lead to index 0.
    emit line->hovered(QPointF(0.2, 30), true);
    QTRY_VERIFY(QToolTip::text().startsWith(QStringLiteral("2025年12月1日\n营业额: 100 元\n利润: 30 元")));
    emit line->hovered(QPointF(0, 30), false);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void tst_frmtongji::savesThePictureOnShow_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("named");
    QTest::newRow("sales chart") << 0 << true;
    QTest::newRow("best goods") << 1 << true;
    QTest::newRow("cancelled") << 0 << false;
}

void tst_frmtongji::savesThePictureOnShow()
{
    QFETCH(int, tab);
    QFETCH(bool, named);
    Statistics s;
    s.open();
    auto* tabs = s.get<QTabWidget>("tabs");
    tabs->setCurrentIndex(tab);
    const QString path = s.file("图表.png");
    if (named)
        s.shop.dialogs.fileNames = {path};
    s.click("cmdpicture");
    QCOMPARE(s.shop.dialogs.fileDialogs.size(), 1);
    QCOMPARE(s.shop.dialogs.fileDialogs[0].defaultSuffix, QStringLiteral("png"));
    QCOMPARE(QFile::exists(path), named);
    QCOMPARE(s.shop.dialogs.texts(), named ? QStringList{"图片已保存。"} : QStringList{});
    if (named) {
        const QImage image(path);
        // The picture is in device pixels: at a ratio of 2, a tab of 800 × 600 gives 1600 × 1200.
        QCOMPARE(image.size(), tabs->currentWidget()->size() * tabs->currentWidget()->devicePixelRatio());
        QCOMPARE(QDir(s.shop.folder()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("图表")),
                 QStringList{"图表.png"}); // nothing left beside it
    }
}

void tst_frmtongji::printsTheReportAsPdf_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("printed into a PDF") << true;
    QTest::newRow("cancelled") << false;
}

void tst_frmtongji::printsTheReportAsPdf()
{
    QFETCH(bool, named);
    Statistics s;
    s.open();
    s.pick({d(2025, 12, 1), d(2025, 12, 31)});
    s.enter("dtp");
    const QString path = s.file("报表.pdf");
    if (named)
        s.shop.dialogs.printFiles = {path};
    s.click("cmdprint");
    QCOMPARE(s.shop.dialogs.printDialogs, 1);
    QCOMPARE(QFile::exists(path), named);
    QCOMPARE(s.shop.dialogs.texts(), named ? QStringList{"报表已保存。"} : QStringList{});
    if (!named)
        return;
    // Without pdftotext the test fails instead of passing with the text unchecked.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "poppler-utils is missing");
    QVERIFY(run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    // -layout keeps a table row on one line of text, which the row patterns below depend on, and
    // the final dash sends the text to standard output.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    for (const QString& wanted : {QStringLiteral("营业统计报表"), QStringLiteral("2025年12月1日 至 2025年12月31日"),
                                  QStringLiteral("2025年11月1日 至 2025年11月30日"), QStringLiteral("今日小结"),
                                  QStringLiteral("营业额与利润"), QStringLiteral("利润最高的货品"),
                                  QStringLiteral("库存金额"), QStringLiteral("男装")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" missing from:\n") + text));
    // This range's row and the one before, in the program's number forms.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("本期.*3\\s+4\\s+235\\s+50"))), qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("上期.*1\\s+4\\s+200\\s+60"))), qPrintable(text));
}

void tst_frmtongji::failedWriteLeavesTheEarlierFile_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("picture") << false;
    QTest::newRow("report") << true;
}

void tst_frmtongji::failedWriteLeavesTheEarlierFile()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a file size limit");
#else
    QFETCH(bool, pdf);
    Statistics s;
    s.open();
    const QString path = s.file(pdf ? "报表.pdf" : "图表.png");
    const auto write = [&] {
        if (pdf) {
            s.shop.dialogs.printFiles = {path};
            s.click("cmdprint");
        } else {
            s.shop.dialogs.fileNames = {path};
            s.click("cmdpicture");
        }
    };
    write();
    const QByteArray earlier = contentOf(path);
    QVERIFY(!earlier.isEmpty());
    // The first save left a real file. Another range makes the second picture or report differ
    // from it, so an overwritten file can't pass for the earlier one.
    s.pick({d(2025, 12, 1), d(2025, 12, 31)});
    s.enter("dtp");
    {
        // The output needs more than 512 bytes, so the write fails with EFBIG. The limit ends with
        // this block, before the checks run.
        FileSizeLimit limit(512);
        write();
    }
    // The first message told of the successful save, the second tells of the failure.
    QCOMPARE(s.shop.dialogs.shown.size(), 2);
    const auto& failure = s.shop.dialogs.shown.last();
    QCOMPARE(failure.title, QStringLiteral("Kestrova"));
    QVERIFY2(failure.text.startsWith(QDir::toNativeSeparators(path) + u'\n'), qPrintable(failure.text));
    QVERIFY2(failure.text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(failure.text));
    QCOMPARE(contentOf(path), earlier);
    // One match, hidden files included: the earlier file, with no half-written one beside it.
    QCOMPARE(QDir(s.shop.folder()).entryList(QDir::Files | QDir::Hidden).filter(pdf ? "报表" : "图表").size(), 1);
    QVERIFY(s.window().isVisible());
#endif
}

QTEST_MAIN(tst_frmtongji)
#include "tst_frmtongji.moc"
