/*
 * Reads numbers from typed text and writes them in the general form. Both readers rely on
 * numberPrefix, which copies what fits into C form for strtod: LeadingNumber is content with a
 * prefix, NumberTextValue wants the whole text used up. NumberText works the other way, placing
 * the decimal point itself among digits that snprintf has rounded.
 */
#include "NumberFormat.h"

#include "Text.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The longest prefix of text (blanks already gone) that forms a number, in C form; empty
// when there is none. consumed: the characters it took.
std::string numberPrefix(QStringView text, qsizetype* consumed)
{
    std::string out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digits = [&] {
        int count = 0;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i, ++count)
            out += char(text[i].unicode());
        return count;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        out += char(text[i++].unicode());
    int mantissa = digits();
    if (i < n && text[i] == u'.') {
        out += '.';
        ++i;
        mantissa += digits();
    }
    // A sign or point alone is no number, while "5." and ".5" both are.
    if (mantissa == 0) {
        *consumed = 0;
        return {};
    }
    *consumed = i;
    if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
        const std::string::size_type before = out.size();
        const qsizetype start = i++;
        // A D exponent becomes e here, as strtod does not take D.
        out += 'e';
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            out += char(text[i++].unicode());
        // An exponent letter without digits is handed back: "12e+" yields "12" with consumed 2, so
        // LeadingNumber gives 12 and NumberTextValue refuses the text.
        if (digits() == 0) {
            i = start;
            out.resize(before);
        }
        *consumed = i;
    }
    return out;
}

QString withoutBlanks(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isBlank(c))
            out += c;
    return out;
}

} // namespace

double LeadingNumber(const QString& text)
{
    qsizetype consumed = 0;
    const std::string number = numberPrefix(withoutBlanks(text), &consumed);
    return number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
}

std::optional<double> NumberTextValue(const QString& text)
{
    const QStringView plain = TrimBlanks(QStringView(text));
    qsizetype consumed = 0;
    const std::string number = numberPrefix(plain, &consumed);
    if (number.empty() || consumed != plain.size())
        return std::nullopt;
    const double value = std::strtod(number.c_str(), nullptr);
    // "1E999" is well formed but overflows to infinity, so it is refused here.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

bool IsNumberText(const QString& text)
{
    return NumberTextValue(text).has_value();
}

QString EngineNumberText(QString text)
{
    text.replace(u'D', u'E');
    text.replace(u'd', u'e');
    return text;
}

QString NumberText(double value)
{
    return NumberText(value, QLocale().decimalPoint());
}

QString NumberText(double value, const QString& decimalPoint)
{
    if (value == 0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN") : value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");

    // Rounding to 15 significant digits first decides the exponent (9.99…95e14 becomes 1E+15).
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    // buf reads d.dddddddddddddde+XX: the first digit, 14 more from index 2, and the exponent's
    // sign at 17. 1500 gives digits 150000000000000 and exponent 3.
    QString digits = QString::fromLatin1(buf, 1) + QString::fromLatin1(buf + 2, 14);
    const int exponent = std::atoi(buf + 17);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString out = value < 0 ? QStringLiteral("-") : QString();
    if (exponent >= 15 || exponent < -4) {
        out += digits.left(1);
        if (digits.size() > 1)
            out += decimalPoint + digits.mid(1);
        out += QStringLiteral("E%1%2").arg(QChar(exponent < 0 ? u'-' : u'+')).arg(std::abs(exponent), 2, 10, QChar(u'0'));
    } else if (exponent < 0) {
        // 0.00123 has exponent -3 and digits 123, so two zeros follow the point.
        out += u'0' + decimalPoint + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        // 1500 has digits 15 and exponent 3: two zeros fill the places down to the units.
        out += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        // 12.5 has digits 125 and exponent 1, so the point comes after two digits.
        out += digits.left(exponent + 1) + decimalPoint + digits.mid(exponent + 1);
    }
    return out;
}
