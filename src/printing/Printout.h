#pragma once

#include <QSizeF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;

// Layouts draw in the dots of a thermal receipt or label printer (203 dpi, 8 dots a
// millimetre), so that text and bars fall on whole dots where they are printed.
constexpr double PrintDpi = 203;
constexpr double DotsPerMm = PrintDpi / 25.4;

// A document to print: pages of one size, each drawn by draw with the painter in dots and
// the page's corner at the origin.
struct Printout {
    QString title; // the job's name in the printer's queue
    QSizeF pageMm;
    int pages = 1;
    std::function<void(QPainter&, int page)> draw;
};

// Draws every page onto device (a PDF, a printer, a preview) at its resolution, calling
// tick after each page; false when the device would not start.
bool PaintPrintout(QPagedPaintDevice& device, const Printout& printout, const std::function<void()>& tick = {});

// The document as a PDF, what a CUPS queue takes.
QByteArray PrintoutPdf(const Printout& printout, const std::function<void()>& tick = {});

class QFont;
// The face every printout's text is in: a hei (sans) face, whose even strokes stay whole
// on a thermal printer's dots where a ming face's thin ones break up. size in dots.
QFont PrintFont(int dots, bool bold = false);
// The most common face the printouts ask for, for the tests' and the README's checks.
extern const QString PrintFaceFamily;
