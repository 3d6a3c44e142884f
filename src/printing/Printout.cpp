/*
 * Paints a Printout onto a paged device, or into a PDF in memory, and supplies the font the
 * layouts share. Layouts draw in 203 dpi dots, and PaintPrintout scales these to the device.
 */
#include "Printout.h"

#include <QBuffer>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

bool PaintPrintout(QPagedPaintDevice& device, const Printout& p, const std::function<void()>& tick)
{
    // Set before the painter begins, so that the first page has it too. ExactMatch keeps Qt from
    // swapping a label or roll size for a standard one close to it.
    device.setPageSize(QPageSize(p.pageMm, QPageSize::Millimeter, p.title, QPageSize::ExactMatch));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // 1 on a 203 dpi device, about 2.96 at 600 dpi.
    const double scale = device.logicalDpiX() / PrintDpi;
    for (int page = 0; page < p.pages; ++page) {
        // begin() has already opened the first page.
        if (page > 0)
            device.newPage();
        // Keeps one page's scale, origin and pen from carrying over to the next.
        painter.save();
        painter.scale(scale, scale);
        p.draw(painter, page);
        painter.restore();
        if (tick)
            tick();
    }
    return painter.end();
}

QByteArray PrintoutPdf(const Printout& p, const std::function<void()>& tick)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(int(PrintDpi));
        pdf.setTitle(p.title);
        pdf.setCreator(QStringLiteral("Kestrova"));
        PaintPrintout(pdf, p, tick);
    }
    return bytes;
}

const QString PrintFaceFamily = QStringLiteral("WenQuanYi Micro Hei");

QFont PrintFont(int dots, bool bold)
{
    QFont font;
    font.setFamilies({PrintFaceFamily, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei"),
                      QStringLiteral("SimHei")});
    // In pixels, which are dots under the painter's scale.
    font.setPixelSize(dots);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}
