#pragma once

#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

// A Code 128 symbol as Zint draws it: its bars in module units (one module wide is 1, the
// bars' height is 1), or why the text has none.
struct Code128 {
    int modules = 0;
    std::vector<QRectF> bars;
    QString problem; // empty when the text has its barcode

    bool drawable() const { return problem.isEmpty(); }
};

// The note printed in place of a barcode for a number the symbology cannot hold. A scanner
// types what it reads as keys, so only printable ASCII is taken: other characters (Chinese,
// accents, controls) would be read back as something else or not at all.
extern const QString UnencodableNote;

// The symbol for text, or a problem for text Code 128 cannot carry as typed characters.
Code128 EncodeCode128(const QString& text);

// Draws the bars into area on whole dots of a printer of dotsPerInch (painter units are
// such dots), each module at least two dots wide, centred in area with the blank a scanner
// needs on either side. False, drawing nothing,
// when even that is wider than area: a thinner module than that is no longer read.
bool DrawCode128(QPainter& painter, const Code128& symbol, const QRectF& area, double dotsPerInch);
// How wide the symbol and its blanks are at the narrowest readable size, in dots; 0 when it
// has no bars.
double NarrowestWidth(const Code128& symbol, double dotsPerInch);
