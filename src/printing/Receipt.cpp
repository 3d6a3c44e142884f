#include "Receipt.h"

#include "Barcode.h"
#include "NumberFormat.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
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
        if (text.isEmpty())
            return;
        const QFont font = PrintFont(dots, bold);
        const int flags = int(align) | Qt::TextWrapAnywhere;
        const double height = QFontMetricsF(font).boundingRect(QRectF(0, 0, width_, 1e6), flags, text).height();
        rows_.push_back({height, [=, w = width_](QPainter& p, double y) {
                             p.setFont(font);
                             p.drawText(QRectF(0, y, w, height), flags, text);
                         }});
    }
    // A caption on the left and its figure on the right, on one line.
    void pair(const QString& left, const QString& right, bool bold = false)
    {
        const QFont font = PrintFont(bodyDots, bold);
        const double height = QFontMetricsF(font).height();
        rows_.push_back({height, [=, w = width_](QPainter& p, double y) {
                             p.setFont(font);
                             p.drawText(QRectF(0, y, w, height), Qt::AlignLeft | Qt::AlignVCenter, left);
                             p.drawText(QRectF(0, y, w, height), Qt::AlignRight | Qt::AlignVCenter, right);
                         }});
    }
    void rule()
    {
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
        auto symbol = std::make_shared<Code128>(EncodeCode128(number));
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

    double height() const
    {
        double h = 0;
        for (const Row& r : rows_)
            h += r.height;
        return h;
    }
    void draw(QPainter& painter) const
    {
        double y = 0;
        for (const Row& r : rows_) {
            r.draw(painter, y);
            y += r.height;
        }
    }

private:
    struct Row {
        double height;
        std::function<void(QPainter&, double y)> draw;
    };
    double width_;
    std::vector<Row> rows_;
};

QString quantityText(double q)
{
    return NumberText(q);
}

void header(Column& c, const Receipt& r)
{
    if (r.reprint)
        c.text(QStringLiteral("****** 重打 ******"), bodyDots, Qt::AlignHCenter, true);
    c.text(r.shop.name, titleDots, Qt::AlignHCenter, true);
    c.text(r.shop.address, bodyDots, Qt::AlignHCenter);
    if (!r.shop.telephone.isEmpty())
        c.text(QStringLiteral("电话: ") + r.shop.telephone, bodyDots, Qt::AlignHCenter);
    c.gap(8);
    c.text(r.heading, bodyDots + 4, Qt::AlignHCenter, true);
    c.text(QStringLiteral("小票号: ") + r.ticketNo);
    c.text(QStringLiteral("日期: ") + r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    c.text(QStringLiteral("收银员: ") + r.operatorName);
}

void lines(Column& c, const Receipt& r)
{
    c.rule();
    for (const ReceiptLine& l : r.lines) {
        c.text(l.spec.isEmpty() ? l.name : QStringLiteral("%1 (%2)").arg(l.name, l.spec));
        QString figures = QStringLiteral("  %1 × %2").arg(quantityText(l.quantity), YuanText(l.price));
        if (l.discountPercent != 0)
            figures += QStringLiteral("  折扣 %1%").arg(NumberText(l.discountPercent));
        c.pair(figures, YuanText(l.amount));
    }
    c.rule();
}

void money(Column& c, const Receipt& r)
{
    c.pair(QStringLiteral("合计"), YuanText(r.total));
    if (r.ticketDiscount != 0)
        c.pair(QStringLiteral("整单优惠"), YuanText(-r.ticketDiscount));
    c.pair(QStringLiteral("应收"), YuanText(r.due), true);
    c.pair(QStringLiteral("付款方式"), r.payment);
    c.pair(QStringLiteral("实收"), YuanText(r.paid));
    c.pair(QStringLiteral("找零"), YuanText(r.change));
    c.rule();
}

} // namespace

QString YuanText(double amount)
{
    const double fen = std::round(amount * 100) / 100;
    return QString::number(fen == 0 ? 0.0 : fen, 'f', 2); // never "-0.00"
}

Printout ReceiptPrintout(const Receipt& r, int widthMm)
{
    // The print head of a 58 mm printer covers 48 mm, that of an 80 mm one 72 mm.
    const double printable = (widthMm >= 80 ? 72 : 48) * DotsPerMm;
    const double margin = (widthMm * DotsPerMm - printable) / 2;
    auto column = std::make_shared<Column>(std::floor(printable));
    header(*column, r);
    lines(*column, r);
    money(*column, r);
    column->text(r.shop.footer, bodyDots, Qt::AlignHCenter);
    column->gap(8);
    column->barcode(r.ticketNo);
    column->gap(5 * DotsPerMm); // what the printer feeds past its cutter

    Printout p;
    p.title = (r.reprint ? QStringLiteral("Kestrova 小票 %1 (重打)") : QStringLiteral("Kestrova 小票 %1")).arg(r.ticketNo);
    p.pageMm = QSizeF(widthMm, std::ceil(column->height() + 3 * DotsPerMm) / DotsPerMm);
    p.draw = [column, margin](QPainter& painter, int) {
        painter.translate(std::round(margin), 3 * DotsPerMm);
        column->draw(painter);
    };
    return p;
}
