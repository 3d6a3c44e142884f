#include "NumberFormat.h"

#include "Text.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The longest prefix of text (blanks already gone) that forms a number, in C form.
QByteArray numberPrefix(const QString& text, int* consumed)
{
    QByteArray out;
    int i = 0;
    const int n = int(text.size());
    const auto digits = [&] {
        int count = 0;
        for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i, ++count)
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
    if (mantissa == 0) {
        *consumed = 0;
        return {};
    }
    *consumed = i;
    if (i < n && QStringLiteral("EeDd").contains(text[i])) {
        const QByteArray before = out;
        const int start = i++;
        out += 'e';
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            out += char(text[i++].unicode());
        if (digits() == 0) {
            i = start;
            out = before;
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
    int consumed = 0;
    const QByteArray number = numberPrefix(withoutBlanks(text), &consumed);
    return number.isEmpty() ? 0.0 : std::strtod(number.constData(), nullptr);
}

bool IsNumberText(const QString& text)
{
    const QString plain = TrimBlanks(text);
    int consumed = 0;
    const QByteArray number = numberPrefix(plain, &consumed);
    return !number.isEmpty() && consumed == plain.size() && std::isfinite(std::strtod(number.constData(), nullptr));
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
        out += u'0' + decimalPoint + QString(-exponent - 1, u'0') + digits;
    } else if (digits.size() <= exponent + 1) {
        out += digits + QString(exponent + 1 - digits.size(), u'0');
    } else {
        out += digits.left(exponent + 1) + decimalPoint + digits.mid(exponent + 1);
    }
    return out;
}
