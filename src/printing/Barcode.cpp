#include "Barcode.h"

#include <QPainter>
#include <cmath>
#include <memory>
#include <zint.h>

const QString UnencodableNote = QStringLiteral("(编号含有条码无法表示的字符, 未印条码)");

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool scannable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// 0.25 mm on a 203 dpi printer: the narrowest bar a scanner reads from a thermal print.
constexpr int narrowestModuleDots = 2;
// The blank a scanner needs on either side of the bars, in modules.
constexpr int quietModules = 10;

int moduleDots(double dotsPerInch)
{
    return std::max(narrowestModuleDots, int(std::lround(narrowestModuleDots * dotsPerInch / 203.0)));
}

} // namespace

Code128 EncodeCode128(const QString& text)
{
    Code128 out;
    if (!scannable(text)) {
        out.problem = UnencodableNote;
        return out;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0; // the number is printed as our own text under the bars
    const QByteArray bytes = text.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()))
            >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR) {
        out.problem = QStringLiteral("(条码无法生成: %1)").arg(QString::fromLatin1(symbol->errtxt));
        return out;
    }
    const zint_vector* v = symbol->vector;
    out.modules = symbol->width;
    const double unit = v->width / symbol->width;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        out.bars.emplace_back(r->x / unit, 0, r->width / unit, 1);
    return out;
}

double NarrowestWidth(const Code128& symbol, double dotsPerInch)
{
    return symbol.modules ? (symbol.modules + 2 * quietModules) * moduleDots(dotsPerInch) : 0;
}

bool DrawCode128(QPainter& painter, const Code128& symbol, const QRectF& area, double dotsPerInch)
{
    if (!symbol.drawable())
        return false;
    const int least = moduleDots(dotsPerInch);
    // As wide as area allows, but never more than twice the narrowest: a long barcode
    // is no easier to scan, and whole multiples keep every bar on the printer's dots.
    const int module = std::min(2 * least, int(std::floor(area.width() / (symbol.modules + 2 * quietModules))));
    if (module < least)
        return false;
    const double left = std::round(area.left() + (area.width() - module * symbol.modules) / 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF& bar : symbol.bars)
        painter.drawRect(QRectF(left + bar.x() * module, area.top(), bar.width() * module, area.height()));
    painter.restore();
    return true;
}
