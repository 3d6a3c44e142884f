#pragma once

#include "SalesStatistics.h"

#include <QStringList>

class QImage;
class QPageLayout;
class QPagedPaintDevice;
class QPrinter;

// The texts the window and the report show for a row of figures, in the program's number
// forms: sales, pieces, revenue, profit.
QStringList FigureTexts(const SalesFigures& f);
// The same for purchases: purchases, pieces, amount.
QStringList FigureTexts(const PurchaseFigures& f);
// "2026年12月1日 至 2026年12月31日"
QString RangeText(DateRange range);
// What the window and the report say when the range holds no sales.
extern const QString NoSalesNote;

// Draws the two-page report of s on device: the figures and the sales chart, then the
// best goods and the stock by category. Throws FileError when the device cannot be drawn on.
void PaintReport(QPagedPaintDevice& device, const SalesStatistics& s);

// Prints the report on printer; a printer told to print into a file gets the PDF written
// as WriteReportPdf writes it. Throws FileError.
void PrintReport(QPrinter& printer, const SalesStatistics& s);

// Writes the report as a PDF with the pages of layout into path. The file is written beside
// path and takes its place only when complete, so a failure leaves an earlier file as it
// was. Throws FileError with the system's description.
void WriteReportPdf(const QString& path, const QPageLayout& layout, const SalesStatistics& s);

// Writes image as PNG into path in the same way.
void WritePng(const QString& path, const QImage& image);
