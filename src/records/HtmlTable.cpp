#include "HtmlTable.h"

#include "NumberFormat.h"
#include "ShortestDecimal.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>
#include <charconv>

namespace {

constexpr quint32 notInGbk = 0xffffffffu;
constexpr qsizetype flushAt = 1 << 16;

// The first six lines of every export.
const char* const openingLines[] = {
    "<HTML><HEAD><TITLE>将数据转成HTML格式</TITLE></HEAD>",
    "<BODY BGCOLOR=\"FFFFFF\">",
    "<TABLE BGCOLOR=\"00AAFF\" WIDTH=\"100%\">",
    "<TR><TD>",
    "<FONT FACE=ARIAL SIZE+=3><B>导出数据</B></FONT></TD></TR>",
    "<TR>",
};

void appendAscii(QByteArray& out, char c)
{
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    default:
        out += c;
    }
}

// value in plain form as NumberText writes it, when its shortest exact form serves (the
// common case, far cheaper than NumberText); false otherwise.
bool plainDigits(double value, char* buf, size_t size, size_t* length)
{
    const ShortestForm form = ShortestDecimal(value);
    if (form.digits > 15 || form.exponent < -4 || form.exponent >= 15)
        return false;
    const auto fixed = std::to_chars(buf, buf + size, value, std::chars_format::fixed);
    if (fixed.ec != std::errc())
        return false;
    *length = size_t(fixed.ptr - buf);
    return true;
}

} // namespace

RowReader ResultRows(const ResultSet& result)
{
    return [&result](const NamesSink& names, const RecordSink& record) {
        names(result.fieldNames());
        QVariantList values;
        for (int r = 0; r < result.recordCount(); ++r) {
            values.clear();
            for (int f = 0; f < result.fieldCount(); ++f)
                values.append(result.value(r, f));
            if (!record(values))
                return;
        }
    };
}

RowReader QueryRows(const Database& db, const QString& sql, const Params& params)
{
    return [&db, sql, params](const NamesSink& names, const RecordSink& record) {
        db.forEachRow(sql, params, names, record);
    };
}

GbkMarkup::GbkMarkup() : bmp_(0x10000, 0) {}

void GbkMarkup::append(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            appendAscii(out, char(u));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendOther(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else {
            appendOther(out, u);
        }
    }
}

void GbkMarkup::appendOther(QByteArray& out, char32_t code)
{
    const quint32 bytes = code < 0x10000 ? lookUp(char16_t(code)) : notInGbk;
    if (bytes == notInGbk) {
        out += "&#" + QByteArray::number(quint32(code)) + ';';
    } else if ((bytes >> 16) == 1) {
        out += char(bytes & 0xff);
    } else {
        out += char((bytes >> 8) & 0xff);
        out += char(bytes & 0xff);
    }
}

quint32 GbkMarkup::lookUp(char16_t unit)
{
    quint32& entry = bmp_[unit];
    if (entry != 0)
        return entry;
    // A fresh encoder each time: its error flag never clears.
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QChar c(unit);
    const QByteArray gbk = encoder.isValid() ? encoder.encode(QStringView(&c, 1)) : QByteArray();
    if (!encoder.isValid() || encoder.hasError() || gbk.isEmpty() || gbk.size() > 2)
        entry = notInGbk;
    else if (gbk.size() == 1)
        entry = (1u << 16) | quint8(gbk[0]);
    else
        entry = (2u << 16) | (quint32(quint8(gbk[0])) << 8) | quint8(gbk[1]);
    return entry;
}

HtmlTableWriter::HtmlTableWriter(QIODevice& out) : out_(out)
{
    buf_.reserve(flushAt + 4096);
    markup_.append(decimalPoint_, QLocale().decimalPoint());
}

void HtmlTableWriter::begin(const QStringList& names)
{
    // Two of the opening lines carry Chinese, which the source holds in UTF-8.
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    for (const char* text : openingLines) {
        buf_ += gbk.encode(QString::fromUtf8(text));
        endLine();
    }
    for (const QString& name : names) {
        line("<TD BGCOLOR=CCCCC>");
        buf_ += "<B> &nbsp";
        markup_.append(buf_, name);
        buf_ += "&nbsp</B>";
        endLine();
        line("</TD>");
    }
    line("</TR>");
}

void HtmlTableWriter::record(const QVariantList& values)
{
    line("<TR>");
    for (const QVariant& v : values) {
        line("<TD BGCOLOR=CCCCC>");
        buf_ += "&nbsp";
        value(v);
        buf_ += "&nbsp";
        endLine();
        line("</TD>");
    }
    line("</TR>");
}

void HtmlTableWriter::end()
{
    line("</TABLE></BODY></HTML>");
    flush();
}

void HtmlTableWriter::line(const char* text)
{
    buf_ += text;
    endLine();
}

void HtmlTableWriter::endLine()
{
    buf_ += "\r\n";
    if (buf_.size() >= flushAt)
        flush();
}

void HtmlTableWriter::flush()
{
    if (buf_.isEmpty())
        return;
    if (out_.write(buf_) != buf_.size())
        throw FileError(out_.errorString());
    buf_.clear();
}

void HtmlTableWriter::value(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        buf_ += "Null";
        return;
    case QMetaType::Double:
        return number(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return integer(v.toLongLong());
    case QMetaType::Bool:
        buf_ += v.toBool() ? "True" : "False";
        return;
    case QMetaType::QDate: {
        // A list is usually ordered by day, so one day's text serves many rows.
        const qint64 day = v.toDate().toJulianDay();
        if (day != lastDay_) {
            lastDay_ = day;
            lastDate_.clear();
            markup_.append(lastDate_, displayText(v));
        }
        buf_ += lastDate_;
        return;
    }
    case QMetaType::QString:
        return markup_.append(buf_, v.toString());
    default:
        return markup_.append(buf_, displayText(v));
    }
}

// One blank before a number, or its minus sign in that place, and one blank after.
void HtmlTableWriter::number(double v)
{
    char digits[64];
    size_t length = 0;
    if (v != 0 && plainDigits(v, digits, sizeof digits, &length)) {
        if (v > 0)
            buf_ += ' ';
        for (size_t i = 0; i < length; ++i) {
            if (digits[i] == '.')
                buf_ += decimalPoint_;
            else
                buf_ += digits[i];
        }
    } else {
        const QString text = NumberText(v);
        if (!text.startsWith(u'-'))
            buf_ += ' ';
        markup_.append(buf_, text);
    }
    buf_ += ' ';
}

void HtmlTableWriter::integer(qint64 v)
{
    if (v >= 0)
        buf_ += ' ';
    buf_ += QByteArray::number(v);
    buf_ += ' ';
}

HtmlOutcome WriteHtmlFile(const QString& path, const RowReader& rows, const std::function<bool(qint64)>& keepGoing)
{
    const auto failure = [&path](const QString& text) {
        return FileError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), text));
    };
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    HtmlTableWriter writer(file);
    qint64 records = 0;
    bool cancelled = false;
    try {
        rows([&](const QStringList& names) { writer.begin(names); },
             [&](const QVariantList& values) {
                 writer.record(values);
                 ++records;
                 cancelled = keepGoing && !keepGoing(records);
                 return !cancelled;
             });
    } catch (const FileError& e) {
        throw failure(e.text());
    }
    // Leaving without commit() drops the unfinished file; path keeps what it held.
    if (cancelled)
        return HtmlOutcome::Cancelled;
    if (records == 0)
        return HtmlOutcome::NoRecords;
    try {
        writer.end();
    } catch (const FileError& e) {
        throw failure(e.text());
    }
    if (!file.commit())
        throw failure(file.errorString());
    return HtmlOutcome::Written;
}
