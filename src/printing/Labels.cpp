/*
 * Lays out goods labels as a Printout, either one label a page or a grid on A4 sheets.
 * LabelsPrintout first gathers a LabelRun, encoding each goods' barcode once however many copies
 * it has, and the draw callbacks then share that run. A page number leads to label numbers,
 * goodsOf turns a label number into its goods, and drawLabel paints it at the painter's origin.
 * LabelSize::parse keeps sizes within what a sheet can hold, and columnsOn serves both directions
 * of the grid.
 */
#include "Labels.h"

#include "Barcode.h"
#include "Receipt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>

const std::vector<LabelSize> LabelSizes = {{40, 30}, {50, 30}, {60, 40}, {70, 50}};

namespace {

constexpr QSizeF a4Mm(210, 297);

// n labels need n widths and n - 1 gaps, so one gap is added to the usable length before dividing.
// For 40 x 30 mm on A4: (210 - 16 + 2) / 42 gives 4 across and (297 - 16 + 2) / 32 gives 8 down.
int columnsOn(double sheet, double label)
{
    return std::max(0, int(std::floor((sheet - 2 * SheetMarginMm + SheetGapMm) / (label + SheetGapMm))));
}

// The labels' goods each encoded once, and where each printed label's goods is.
struct LabelRun {
    QString shopName;
    // goods, symbols and ends run in parallel: one index serves all three.
    std::vector<GoodsLabel> goods;
    std::vector<Code128> symbols;
    std::vector<int> ends; // running sum of copies

    int count() const { return ends.empty() ? 0 : ends.back(); }
    int goodsOf(int label) const
    {
        // The first end above label is its goods. Copies of 2 and 3 give ends 2 and 5, so labels 0
        // and 1 are goods 0 and labels 2 to 4 are goods 1. label must be below count(), or the
        // index falls past the last goods.
        return int(std::upper_bound(ends.begin(), ends.end(), label) - ends.begin());
    }
};

void textLine(QPainter& p, const QRectF& r, const QString& text, int dots, bool bold, Qt::Alignment align)
{
    const QFont font = PrintFont(dots, bold);
    p.setFont(font);
    // Text too wide for its row is cut with an ellipsis, so it stays out of what is beside it.
    p.drawText(r, int(align | Qt::AlignVCenter), QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width()));
}

// One label in dots, its corner at the origin: the shop, the goods and its spec and price,
// the barcode over the number.
void drawLabel(QPainter& p, const LabelRun& run, int goodsIndex, QSizeF dots)
{
    const GoodsLabel& g = run.goods[size_t(goodsIndex)];
    const double pad = 1.5 * DotsPerMm;
    const double w = dots.width() - 2 * pad;
    const int small = dots.height() < 35 * DotsPerMm ? 18 : 22;
    const int large = small + 6;
    double y = pad;
    textLine(p, QRectF(pad, y, w, small + 2), run.shopName, small, false, Qt::AlignHCenter);
    y += small + 2;
    textLine(p, QRectF(pad, y, w, large + 2), g.name, large, true, Qt::AlignLeft);
    y += large + 2;
    const QString price = g.price ? QStringLiteral("¥") + YuanText(*g.price) : QString();
    // Measured before the spec is drawn, so that the spec is cut 8 dots short of the price.
    // Without a price the width is 0.
    const double priceWidth = QFontMetricsF(PrintFont(large, true)).horizontalAdvance(price);
    if (!g.spec.isEmpty())
        textLine(p, QRectF(pad, y, w - priceWidth - 8, large + 2), QStringLiteral("规格: ") + g.spec, small, false,
                 Qt::AlignLeft);
    textLine(p, QRectF(pad, y, w, large + 2), price, large, true, Qt::AlignRight);
    y += large + 4;
    const double numberRow = small + 2;
    // What the text rows leave for the bars: on a 30 mm label about 122 dots (15 mm), on a 15 mm
    // one about 2, which is below the 4 mm asked for next.
    const double bars = dots.height() - pad - y - numberRow;
    const Code128& symbol = run.symbols[size_t(goodsIndex)];
    // DrawCode128 paints nothing when it returns false, so the number and the note below can use
    // the same area.
    if (bars >= 4 * DotsPerMm && DrawCode128(p, symbol, QRectF(pad, y, w, bars), PrintDpi)) {
        textLine(p, QRectF(pad, y + bars, w, numberRow), g.goodsNo, small, false, Qt::AlignHCenter);
        return;
    }
    textLine(p, QRectF(pad, y, w, large + 2), g.goodsNo, large, false, Qt::AlignHCenter);
    const QString note = symbol.drawable() ? QStringLiteral("(编号太长, 标签上印不下条码)") : symbol.problem;
    p.setFont(PrintFont(16));
    p.drawText(QRectF(pad, y + large + 2, w, dots.height() - pad - y - large - 2),
               int(Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere), note);
}

} // namespace

QString LabelSize::text() const
{
    return QStringLiteral("%1x%2").arg(widthMm).arg(heightMm);
}

std::optional<LabelSize> LabelSize::parse(const QString& text)
{
    // Brings captions and typed text to one form: "40 × 30 mm" and "40X30" both split into 40 and
    // 30.
    const QStringList parts = text.trimmed().toLower().replace(u'×', u'x').remove(QStringLiteral("mm")).split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    bool w = false;
    bool h = false;
    const LabelSize size{parts[0].trimmed().toDouble(&w), parts[1].trimmed().toDouble(&h)};
    // The upper limits are 194 x 281 mm, the A4 sheet less its margins. A size that passes
    // therefore fits a sheet at least once.
    if (!w || !h || size.widthMm < 20 || size.heightMm < 15 || size.widthMm > a4Mm.width() - 2 * SheetMarginMm
        || size.heightMm > a4Mm.height() - 2 * SheetMarginMm)
        return std::nullopt;
    return size;
}

int LabelsPerSheet(const LabelSize& size)
{
    return columnsOn(a4Mm.width(), size.widthMm) * columnsOn(a4Mm.height(), size.heightMm);
}

Printout LabelsPrintout(const QString& shopName, const std::vector<GoodsLabel>& labels, const LabelSize& size,
                        bool onSheet)
{
    // Shared, because the draw callback outlives this function and may be copied along with the
    // Printout.
    auto run = std::make_shared<LabelRun>();
    run->shopName = shopName;
    int sum = 0;
    for (const GoodsLabel& g : labels) {
        // Leaving these goods out keeps ends strictly rising from above zero, so each goods in the
        // run owns at least one label.
        if (g.copies <= 0)
            continue;
        run->goods.push_back(g);
        run->symbols.push_back(EncodeCode128(g.goodsNo));
        run->ends.push_back(sum += g.copies);
    }
    const QSizeF labelDots(size.widthMm * DotsPerMm, size.heightMm * DotsPerMm);
    Printout p;
    p.title = QStringLiteral("Kestrova 标签 (%1 张)").arg(run->count());
    if (!onSheet) {
        p.pageMm = QSizeF(size.widthMm, size.heightMm);
        p.pages = run->count();
        p.draw = [run, labelDots](QPainter& painter, int page) { drawLabel(painter, *run, run->goodsOf(page), labelDots); };
        return p;
    }
    const int across = columnsOn(a4Mm.width(), size.widthMm);
    const int perSheet = LabelsPerSheet(size);
    p.pageMm = a4Mm;
    // Rounded up: 33 labels at 32 a sheet make 2 sheets. A size that does not fit makes no pages
    // instead of a division by zero.
    p.pages = perSheet > 0 ? (run->count() + perSheet - 1) / perSheet : 0;
    p.draw = [=](QPainter& painter, int page) {
        // The last sheet stops at the run's count and may be partly filled.
        for (int i = page * perSheet; i < std::min(run->count(), (page + 1) * perSheet); ++i) {
            const int at = i - page * perSheet;
            painter.save();
            // Labels go row by row. With 40 x 30 mm and 4 across, the sixth (at 5) is in column 1
            // of row 1, its corner 50 mm from the left and 40 mm from the top.
            painter.translate((SheetMarginMm + (at % across) * (size.widthMm + SheetGapMm)) * DotsPerMm,
                              (SheetMarginMm + (at / across) * (size.heightMm + SheetGapMm)) * DotsPerMm);
            // A thin frame shows where to cut a plain sheet; label sheets are cut already.
            painter.setPen(QPen(Qt::lightGray, 1));
            painter.drawRect(QRectF(QPointF(0, 0), labelDots));
            // Text is drawn with the pen, and would otherwise come out in the frame's grey.
            painter.setPen(Qt::black);
            drawLabel(painter, *run, run->goodsOf(i), labelDots);
            painter.restore();
        }
    };
    return p;
}
