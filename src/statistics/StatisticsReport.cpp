/*
 * Lays the statistics out as a two-page report for any paged device, and writes reports and
 * pictures into files. Painting goes through a page object that keeps a vertical position and
 * moves it down after each row, gap or chart, so the order of calls is the order on paper. File
 * output is built completely in memory and then written by one helper, which replaces the target
 * only on success. Failures leave as FileError exceptions, and the figure texts made here are
 * shared with the window.
 */
#include "StatisticsReport.h"

#include "HtmlTable.h"
#include "NumberFormat.h"
#include "StatisticsCharts.h"

#include <QBuffer>
#include <QChart>
#include <QDir>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

const QString NoSalesNote = QStringLiteral("所选时段内没有销售记录。");

namespace {

// Builds the error without throwing it; the path stands on the first line and the reason on the
// second.
FileError failure(const QString& path, const QString& text)
{
    return FileError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), text));
}

// Writes bytes into path through a file beside it that takes path's place once complete.
// The file is made in memory first, so that a failure to write it is the system's own.
void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // With the fallback off, open fails where no temporary file can be made beside path, instead
    // of overwriting the existing file directly.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(path, file.errorString());
    // A short write (a full disk) carries no reason; the next write of the rest gives it.
    for (qint64 done = 0; done < bytes.size();) {
        // Continues where the last write stopped: if 600 of 1000 bytes were taken, the next call
        // offers the remaining 400 from offset 600.
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw failure(path, file.errorString());
        done += n;
    }
    // Only here does the new file take the place of path. Leaving earlier by an exception discards
    // the temporary file and keeps the old one.
    if (!file.commit())
        throw failure(path, file.errorString());
}

// Draws a chart into target, laid out at a screen-like size of the same shape, so that
// its texts keep their size against the bars on any page.
void drawChart(QPainter& painter, QChart* chart, const QRectF& target)
{
    // The scene is local, so the chart is deleted when this function returns. Callers must pass a
    // chart that nothing else owns and not use it afterwards.
    QGraphicsScene scene;
    scene.addItem(chart); // the scene owns the chart from here
    // The width is fixed at 1000 and the height follows the target's shape: a target of 2000 by
    // 1000 gives a chart of 1000 by 500. Equal shapes let render fill the target without empty
    // edges.
    const QSizeF size(1000, 1000 * target.height() / target.width());
    chart->resize(size);
    // Lays the chart out at once; no event loop runs between resize and render to do it later.
    chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    scene.render(&painter, target, scene.sceneRect());
}

// Holds the painter for the whole report: painting starts in the constructor and ends when the
// object is destroyed, so the device's output is finished only after that. Positions are in the
// device's own pixels.
class ReportPage {
public:
    explicit ReportPage(QPagedPaintDevice& device) : device_(device)
    {
        if (!painter_.begin(&device))
            throw FileError(QStringLiteral("无法开始打印。"));
        page_ = QRectF(0, 0, device.width(), device.height());
    }

    void line(const QString& text, double points, bool bold = false, Qt::Alignment align = Qt::AlignLeft)
    {
        row({text}, {1.0}, points, bold, align);
    }

    // One line of cells; widths are parts of the page's width.
    void row(const QStringList& cells, const std::vector<double>& widths, double points, bool bold = false,
             Qt::Alignment align = Qt::AlignLeft)
    {
        const QFont font = ChartFont(points, bold);
        painter_.setFont(font);
        // Measured against the device, because the same point size covers more pixels on a 300 dpi
        // page than on screen. The factor adds space between lines.
        const double height = QFontMetricsF(font, &device_).height() * 1.4;
        double x = page_.left();
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // widths needs at least one entry per cell, as the index is not checked.
            const double w = page_.width() * widths[size_t(i)];
            painter_.drawText(QRectF(x, y_, w, height), int(align | Qt::AlignVCenter), cells[i]);
            x += w;
        }
        y_ += height;
    }

    void gap(double lines) { y_ += QFontMetricsF(ChartFont(10), &device_).height() * lines; }

    // A chart in the next part of the page's height (all that is left when part is 0).
    void chart(QChart* chart, double part = 0)
    {
        // The rest of the page is counted from the current position, so a chart with part 0
        // belongs last on its page.
        const double height = part > 0 ? page_.height() * part : page_.bottom() - y_;
        drawChart(painter_, chart, QRectF(page_.left(), y_, page_.width(), height));
        y_ += height;
    }

    void newPage()
    {
        device_.newPage();
        // The painter carries on across pages, but the position must return to the top or drawing
        // would continue at the old height.
        y_ = 0;
    }

private:
    QPagedPaintDevice& device_;
    QPainter painter_;
    QRectF page_;
    double y_ = 0;
};

// The six parts add up to 1: an empty or caption cell, the date range, then the four texts of
// FigureTexts for sales.
const std::vector<double> figureColumns = {0.12, 0.36, 0.12, 0.12, 0.14, 0.14};

void figuresTable(ReportPage& page, const SalesStatistics& s)
{
    page.row({QString(), QStringLiteral("时段"), QStringLiteral("销售笔数"), QStringLiteral("销售件数"),
              QStringLiteral("营业额(元)"), QStringLiteral("利润(元)")},
             figureColumns, 10, true);
    page.row(QStringList{QStringLiteral("本期"), RangeText(s.range)} + FigureTexts(s.total), figureColumns, 10);
    page.row(QStringList{QStringLiteral("上期"), RangeText(s.previousRange)} + FigureTexts(s.previous),
             figureColumns, 10);
}

void todayLines(ReportPage& page, const SalesStatistics& s)
{
    // The numbers below are picked by position, so these lines depend on the order in which
    // FigureTexts returns them.
    const QStringList sales = FigureTexts(s.todaySales);
    const QStringList bought = FigureTexts(s.todayPurchases);
    page.line(QStringLiteral("今日小结(%1)").arg(DayText(s.today)), 11, true);
    page.line(QStringLiteral("销售 %1 笔,%2 件,营业额 %3 元,利润 %4 元").arg(sales[0], sales[1], sales[2], sales[3]), 10);
    page.line(QStringLiteral("进货 %1 笔,%2 件,金额 %3 元").arg(bought[0], bought[1], bought[2]), 10);
}

} // namespace

QStringList FigureTexts(const SalesFigures& f)
{
    // The order is part of the contract: table columns, today's lines and the window's labels all
    // index into this list.
    return {QString::number(f.sales), NumberText(f.pieces), NumberText(f.revenue), NumberText(f.profit)};
}

QStringList FigureTexts(const PurchaseFigures& f)
{
    return {QString::number(f.purchases), NumberText(f.pieces), NumberText(f.amount)};
}

QString RangeText(DateRange range)
{
    return QStringLiteral("%1 至 %2").arg(DayText(range.from), DayText(range.to));
}

void PaintReport(QPagedPaintDevice& device, const SalesStatistics& s)
{
    ReportPage page(device);
    page.line(QStringLiteral("营业统计报表"), 18, true, Qt::AlignHCenter);
    page.line(QStringLiteral("%1,%2").arg(RangeText(s.range), s.grouping == Grouping::Month ? QStringLiteral("按月")
                                                                                             : QStringLiteral("按日")),
              10, false, Qt::AlignHCenter);
    page.gap(0.5);
    figuresTable(page, s);
    page.gap(0.5);
    todayLines(page, s);
    if (s.total.sales == 0)
        page.line(NoSalesNote, 10, true);
    page.gap(0.5);
    // Takes what the rows above have left of the first page. Without sales it is a bare title
    // under the note.
    page.chart(SalesChart(s));

    page.newPage();
    // The first two charts take 0.34 and 0.33 of the height, which leaves 0.33 for the stock
    // chart.
    page.chart(GoodsChart(s.topProfit, true), 0.34);
    page.chart(GoodsChart(s.topQuantity, false), 0.33);
    page.chart(StockChart(s.stock));
}

void PrintReport(QPrinter& printer, const SalesStatistics& s)
{
    // A PDF file goes through the in-memory path instead of the printer, so a failed write leaves
    // an earlier file alone.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        WriteReportPdf(printer.outputFileName(), printer.pageLayout(), s);
    else
        PaintReport(printer, s);
}

void WriteReportPdf(const QString& path, const QPageLayout& layout, const SalesStatistics& s)
{
    QByteArray bytes;
    {
        // The block destroys the PDF writer and then the buffer before bytes is used, so the
        // document is complete when it is written out.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(layout);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("营业统计报表"));
        pdf.setCreator(QStringLiteral("Kestrova"));
        PaintReport(pdf, s);
    }
    writeInPlace(path, bytes);
}

void WritePng(const QString& path, const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding comes first, so an image that cannot be encoded, such as a null one, throws before
    // path is touched.
    if (!image.save(&buffer, "PNG"))
        throw failure(path, QStringLiteral("无法生成图片。"));
    writeInPlace(path, bytes);
}
