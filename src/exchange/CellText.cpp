/*
 * Steps through UTF-8 one character at a time with ReadUtf8, to make cell text fit for XML, to cut
 * it and to measure it. CleanCellText scans with isClean first and rebuilds the text only when
 * that scan fails, so the two must agree on what is refused. No state is kept between calls; the
 * caller owns the scratch buffer.
 */
#include "CellText.h"

#include "Utf8.h"

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

bool keptControl(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\r';
}

// The common case: ASCII without the controls XML refuses, or well-formed multi-byte characters.
bool isClean(QByteArrayView utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        if (*p >= 0x20 && *p < 0x80) {
            ++p;
            continue;
        }
        if (*p < 0x20) {
            if (!keptControl(*p))
                return false;
            ++p;
            continue;
        }
        const Utf8Char c = ReadUtf8(p, end);
        // U+FFFE and U+FFFF are well-formed UTF-8 but not XML characters, so c.valid alone does
        // not settle it.
        if (!c.valid || c.code == 0xFFFE || c.code == 0xFFFF)
            return false;
        p += c.length;
    }
    return true;
}

} // namespace

// The result views either utf8 or scratch, so it holds only while both stay unchanged. utf8 must
// not point into scratch, which is cleared before the copy. The bytes 61 01 00 62 come out as "a",
// the replacement character, "b".
QByteArrayView CleanCellText(QByteArrayView utf8, QByteArray& scratch)
{
    if (isClean(utf8))
        return utf8;
    scratch.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const Utf8Char c = ReadUtf8(p, end);
        if (c.code == 0 || !c.valid || c.code == 0xFFFE || c.code == 0xFFFF)
            scratch.append(replacement);
        else if (c.code >= 0x20 || keptControl(*p))
            scratch.append(reinterpret_cast<const char*>(p), c.length);
        // else a control XML has no room for: left out
        p += c.length;
    }
    return scratch;
}

// Zero or negative chars gives 0; a text with fewer characters gives its whole size. "a字b" with
// chars 2 gives 1 + 3 = 4.
qsizetype Utf8Prefix(QByteArrayView utf8, qsizetype chars)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* p = begin;
    const auto* end = begin + utf8.size();
    for (; p < end && chars > 0; --chars)
        p += ReadUtf8(p, end).length;
    return p - begin;
}

// "A字" gives 1 + 2 = 3.
int DisplayWidth(QByteArrayView utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    int width = 0;
    while (p < end) {
        const Utf8Char c = ReadUtf8(p, end);
        // CJK, Hangul, full-width forms: two columns of the sheet's digit width.
        width += c.code >= 0x1100 && (c.code <= 0x115F || (c.code >= 0x2E80 && c.code <= 0xA4CF) ||
                                      (c.code >= 0xAC00 && c.code <= 0xD7A3) || (c.code >= 0xF900 && c.code <= 0xFAFF) ||
                                      (c.code >= 0xFF00 && c.code <= 0xFF60) || (c.code >= 0xFFE0 && c.code <= 0xFFE6) ||
                                      c.code >= 0x20000)
                     ? 2
                     : 1;
        p += c.length;
    }
    return width;
}
