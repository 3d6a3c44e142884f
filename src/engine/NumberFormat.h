#pragma once

#include <QString>
#include <optional>

// Reads the number a text begins with, as the entry boxes are read: blanks anywhere are
// skipped, then an optional sign, digits with at most one "." and an optional exponent
// (E or D). Reading stops at the first character that does not fit; no number gives 0.
// A number too large for a double gives an infinity, which callers must refuse.
double LeadingNumber(const QString& text);

// True when the whole text, less blanks, is one number as LeadingNumber reads it, and finite.
bool IsNumberText(const QString& text);
// The value of a text IsNumberText takes (as LeadingNumber reads it); none for any other.
std::optional<double> NumberTextValue(const QString& text);

// An entry box's number (already proven by IsNumberText) in a form the engine converts:
// the boxes also take a D exponent ("1D3"), the engine only E.
QString EngineNumberText(QString text);

// The general number form: at most 15 significant digits, no trailing zeros, no digit
// grouping, exponent form (1E+15, 1E-05) from 1e15 up and below 1e-4; -0 is written 0.
QString NumberText(double value);
QString NumberText(double value, const QString& decimalPoint);
