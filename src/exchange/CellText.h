#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Text on its way into a spreadsheet, as valid UTF-8 a reader takes as it is meant: bytes
// that are no UTF-8 and NUL become the replacement character, which shows that something
// was there; the controls below space but tab, CR and LF are left out, since XML cannot
// hold them. Gives utf8 itself (no copy) when it needs none of that.
QByteArrayView CleanCellText(QByteArrayView utf8, QByteArray& scratch);

// True when a spreadsheet would take text for a formula and run it.
inline bool LooksLikeFormula(QByteArrayView utf8)
{
    return !utf8.isEmpty() && (utf8[0] == '=' || utf8[0] == '+' || utf8[0] == '-' || utf8[0] == '@');
}

// How many characters of utf8 (valid) fit in chars characters: the byte count.
qsizetype Utf8Prefix(QByteArrayView utf8, qsizetype chars);
// Characters of valid utf8, a wide (East Asian) one counting two, as a column's width is measured.
int DisplayWidth(QByteArrayView utf8);
