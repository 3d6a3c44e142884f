/*
 * Lays out receipts and return slips for roll paper of 58 or 80 mm. ReceiptPrintout and
 * ReturnSlipPrintout fill a Column from top to bottom with header, goods and money, and finished
 * adds the footer and barcode and wraps it all as a one-page Printout. Each row is measured when
 * added and painted later by its own callback, because the page's length must be known before
 * drawing starts. Rows therefore have to be complete before finished takes the column's height.
 */
#include "Receipt.h"

#include "Barcode.h"
#include "NumberFormat.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <map>
#include <memory>

namespace {

// Sizes in dots: 24 is the height of the CJK bitmap faces thermal printers carry themselves.
constexpr int bodyDots = 24;
constexpr int titleDots = 32;
constexpr int barcodeDots = 96; // 12 mm

// A receipt is a column of rows, measured once for the page's length and then drawn.
class Column {
public:
    explicit Column(double width) : width_(width) {}

    // Text across the width, wrapped where it is too long.
    void text(const QString& text, int dots = bodyDots, Qt::Alignment align = Qt::AlignLeft, bool bold = false)
    {
        // No row at all, so a shop without an address or a footer leaves no blank line.
        if (text.isEmpty())
            return;
        const QFont& font = fontOf(dots, bold);
        const int flags = int(align) | Qt::TextWrapAnywhere;
        // Most rows fit on one line; only a longer one is laid out to find where it wraps.
        const QFontMetricsF metrics(font);
        // The wrapped height is measured with the same width and flags as the drawing below uses;
        // if they differed, rows would overlap or be cut. 1e6 stands for a page without end.
        const double height = metrics.horizontalAdvance(text) <= width_
                                  ? metrics.height()
                                  : metrics.boundingRect(QRectF(0, 0, width_, 1e6), flags, text).height();
        // The callback holds copies of the font and the text, and the width as w, so it does not
        // refer back to the Column.
        rows_.push_back({height, [=, w = width_](QPainter& p, double y) {
                             p.setFont(font);
                             p.drawText(QRectF(0, y, w, height), flags, text);
                         }});
    }
    // A caption on the left and its figure on the right, on one line.
    void pair(const QString& left, const QString& right, bool bold = false)
    {
        const QFont& font = fontOf(bodyDots, bold);
        const double height = QFontMetricsF(font).height();
        rows_.push_back({height, [=, w = width_](QPainter& p, double y) {
                             p.setFont(font);
                             p.drawText(QRectF(0, y, w, height), Qt::AlignLeft | Qt::AlignVCenter, left);
                             p.drawText(QRectF(0, y, w, height), Qt::AlignRight | Qt::AlignVCenter, right);
                         }});
    }
    void rule()
    {
        // 18 dots high with the line in the middle, at 9. The pen goes back to solid black because
        // text rows draw with whatever pen they find.
        rows_.push_back({bodyDots * 0.75, [w = width_](QPainter& p, double y) {
                             p.setPen(QPen(Qt::black, 2, Qt::DashLine));
                             p.drawLine(QPointF(0, y + bodyDots * 0.375), QPointF(w, y + bodyDots * 0.375));
                             p.setPen(Qt::black);
                         }});
    }
    void gap(double dots) { rows_.push_back({dots, [](QPainter&, double) {}}); }
    // The number's barcode over the number, or the number and the note when it has none.
    void barcode(const QString& number)
    {
        // Shared, since the row's std::function may be copied and is called after this method has
        // returned.
        auto symbol = std::make_shared<Code128>(EncodeCode128(number));
        // Decided while laying out, as a barcode refused at drawing time would leave an empty row.
        // A module is at least 2 dots and the blanks take 20 modules, so the 383 dots of a 58 mm
        // roll hold up to 171 modules.
        if (symbol->drawable() && NarrowestWidth(*symbol, PrintDpi) <= width_) {
            rows_.push_back({barcodeDots, [=, w = width_](QPainter& p, double y) {
                                 DrawCode128(p, *symbol, QRectF(0, y, w, barcodeDots), PrintDpi);
                             }});
            text(number, bodyDots, Qt::AlignHCenter);
        } else {
            text(number, bodyDots, Qt::AlignHCenter);
            text(symbol->drawable() ? QStringLiteral("(编号太长, 纸上印不下条码)") : symbol->problem, 20, Qt::AlignHCenter);
        }
    }

    // Adds up the rows so far; a row added later is not in a height already taken.
    double height() const
    {
        double h = 0;
        for (const Row& r : rows_)
            h += r.height;
        return h;
    }
    void draw(QPainter& painter) const
    {
        // Starts from the painter's own origin and changes nothing in the column, so it can be
        // drawn again.
        double y = 0;
        for (const Row& r : rows_) {
            r.draw(painter, y);
            y += r.height;
        }
    }

private:
    // One font for each size and weight, kept since goods lines ask for the same one over and
    // over. A std::map does not move its entries, so a returned reference stays valid as others
    // are added.
    const QFont& fontOf(int dots, bool bold)
    {
        auto found = fonts_.find({dots, bold});
        if (found == fonts_.end())
            found = fonts_.emplace(std::pair{dots, bold}, PrintFont(dots, bold)).first;
        return found->second;
    }

    struct Row {
        double height;
        std::function<void(QPainter&, double y)> draw;
    };
    double width_;
    std::vector<Row> rows_;
    std::map<std::pair<int, bool>, QFont> fonts_;
};

double printableDots(int widthMm)
{
    // 383 dots for 58 mm paper and 575 for 80 mm, rounded down to stay within the print head.
    return std::floor((widthMm >= 80 ? 72 : 48) * DotsPerMm);
}

QString quantityText(double q)
{
    return NumberText(q);
}

void shopHeader(Column& c, const ShopDetails& shop, bool reprint, const QString& heading)
{
    if (reprint)
        c.text(QStringLiteral("****** 重打 ******"), bodyDots, Qt::AlignHCenter, true);
    c.text(shop.name, titleDots, Qt::AlignHCenter, true);
    c.text(shop.address, bodyDots, Qt::AlignHCenter);
    // Tested here because the caption alone would make the text non-empty; name and address rely
    // on text() to drop them.
    if (!shop.telephone.isEmpty())
        c.text(QStringLiteral("电话: ") + shop.telephone, bodyDots, Qt::AlignHCenter);
    c.gap(8);
    c.text(heading, bodyDots + 4, Qt::AlignHCenter, true);
}

void when(Column& c, const QDateTime& time, const QString& operatorName)
{
    c.text(QStringLiteral("日期: ") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    c.text(QStringLiteral("收银员: ") + operatorName);
}

void header(Column& c, const Receipt& r)
{
    shopHeader(c, r.shop, r.reprint, r.heading);
    c.text(QStringLiteral("小票号: ") + r.ticketNo);
    when(c, r.time, r.operatorName);
}

void lines(Column& c, const std::vector<ReceiptLine>& lines)
{
    for (const ReceiptLine& l : lines) {
        c.text(l.spec.isEmpty() ? l.name : QStringLiteral("%1 (%2)").arg(l.name, l.spec));
        // The second row of a goods, indented under its name: "  2 × 3.50" on the left, the amount
        // on the right.
        QString figures = QStringLiteral("  %1 × %2").arg(quantityText(l.quantity), YuanText(l.price));
        if (l.discountPercent != 0)
            figures += QStringLiteral("  折扣 %1%").arg(NumberText(l.discountPercent));
        c.pair(figures, YuanText(l.amount));
    }
}

void lines(Column& c, const Receipt& r)
{
    c.rule();
    lines(c, r.lines);
    c.rule();
}

void money(Column& c, const Receipt& r)
{
    c.pair(QStringLiteral("合计"), YuanText(r.total));
    // Printed as a negative figure, so that the column adds up: 20.00, -2.00, 应收 18.00.
    if (r.ticketDiscount != 0)
        c.pair(QStringLiteral("整单优惠"), YuanText(-r.ticketDiscount));
    c.pair(QStringLiteral("应收"), YuanText(r.due), true);
    c.pair(QStringLiteral("付款方式"), r.payment);
    c.pair(QStringLiteral("实收"), YuanText(r.paid));
    c.pair(QStringLiteral("找零"), YuanText(r.change));
    c.rule();
}

// The shop's footer, the number as a barcode, and the page around the column.
Printout finished(std::shared_ptr<Column> column, const ShopDetails& shop, const QString& number, int widthMm,
                  const QString& title)
{
    // The print head of a 58 mm printer covers 48 mm, that of an 80 mm one 72 mm.
    const double margin = (widthMm * DotsPerMm - printableDots(widthMm)) / 2;
    column->text(shop.footer, bodyDots, Qt::AlignHCenter);
    column->gap(8);
    column->barcode(number);
    column->gap(5 * DotsPerMm); // what the printer feeds past its cutter

    Printout p;
    p.title = title;
    // The 3 mm added here are the top margin that draw moves down by. The length is rounded up to
    // a whole dot so that the last row is not cut.
    p.pageMm = QSizeF(widthMm, std::ceil(column->height() + 3 * DotsPerMm) / DotsPerMm);
    // Holding the shared pointer keeps the column alive as long as the Printout.
    p.draw = [column, margin](QPainter& painter, int) {
        // Rounded, 40 dots on 58 mm paper and 32 on 80 mm, so that the barcode's bars start on a
        // whole dot.
        painter.translate(std::round(margin), 3 * DotsPerMm);
        column->draw(painter);
    };
    return p;
}

void slipMoney(Column& c, const ReturnSlip& s)
{
    c.pair(QStringLiteral("退货金额"), YuanText(s.refund));
    if (!s.taken.empty())
        c.pair(QStringLiteral("新货金额"), YuanText(s.newGoods));
    // Rounded to whole fen, or the remainder of a subtraction of doubles could turn an even
    // exchange into 应补 0.00. New goods of 50.00 against a refund of 30.00 give 应补 20.00; 20.00
    // against 30.00 gives 应退 10.00; equal amounts give 应退 0.00.
    const double difference = std::round((s.newGoods - s.refund) * 100) / 100;
    if (difference > 0) {
        c.pair(QStringLiteral("应补"), YuanText(difference), true);
        c.pair(QStringLiteral("付款方式"), s.payment);
        c.pair(QStringLiteral("实收"), YuanText(s.paid));
        c.pair(QStringLiteral("找零"), YuanText(s.change));
    } else {
        c.pair(QStringLiteral("应退"), YuanText(-difference), true);
        c.pair(QStringLiteral("退款方式"), s.payment);
    }
    c.rule();
}

} // namespace

QString YuanText(double amount)
{
    // Rounds to whole fen first: -0.004 becomes a negative zero, which the next line replaces by
    // plain 0.
    const double fen = std::round(amount * 100) / 100;
    return QString::number(fen == 0 ? 0.0 : fen, 'f', 2); // never "-0.00"
}

Printout ReceiptPrintout(const Receipt& r, int widthMm)
{
    auto column = std::make_shared<Column>(printableDots(widthMm));
    header(*column, r);
    lines(*column, r);
    money(*column, r);
    // The ticket's number goes to the barcode, and with 重打 for a reprint into the job's title.
    return finished(column, r.shop, r.ticketNo, widthMm,
                    (r.reprint ? QStringLiteral("Kestrova 小票 %1 (重打)") : QStringLiteral("Kestrova 小票 %1")).arg(r.ticketNo));
}

Printout ReturnSlipPrintout(const ReturnSlip& s, int widthMm)
{
    auto column = std::make_shared<Column>(printableDots(widthMm));
    // An empty taken makes it a plain return, here and for the 换取 and 新货金额 rows below.
    shopHeader(*column, s.shop, s.reprint, s.taken.empty() ? QStringLiteral("退货单") : QStringLiteral("换货单"));
    column->text(QStringLiteral("退货单号: ") + s.returnNo);
    // A return booked without an original ticket leaves this row out.
    if (!s.ticketNo.isEmpty())
        column->text(QStringLiteral("原小票号: ") + s.ticketNo);
    when(*column, s.time, s.operatorName);
    column->rule();
    column->text(QStringLiteral("退回:"), bodyDots, Qt::AlignLeft, true);
    lines(*column, s.returned);
    if (!s.taken.empty()) {
        column->text(QStringLiteral("换取:"), bodyDots, Qt::AlignLeft, true);
        lines(*column, s.taken);
    }
    column->rule();
    slipMoney(*column, s);
    // The barcode carries the return's own number; the original ticket's is printed as text only.
    return finished(column, s.shop, s.returnNo, widthMm,
                    (s.reprint ? QStringLiteral("Kestrova 退货单 %1 (重打)") : QStringLiteral("Kestrova 退货单 %1")).arg(s.returnNo));
}
