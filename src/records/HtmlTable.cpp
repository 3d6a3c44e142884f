/*
 * Streams records into an HTML table in GBK. WriteHtmlFile() runs the reader it is given, whose
 * names go to begin() and whose records go to record() one at a time; end() closes the table and
 * must come last. Each cell is formatted straight into a shared buffer, which goes to the file in
 * large pieces, and the file takes its final name only on commit. Looked-up GBK codes, the
 * marked-up decimal point and the last date's text are kept between cells to save work.
 */
#include "HtmlTable.h"

#include "NumberFormat.h"
#include "Utf8.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Cannot be mistaken for a real entry, whose upper half is 1 or 2, nor for 0, which means not
// looked up yet.
constexpr quint32 notInGbk = 0xffffffffu;
// Large writes keep the system's share of the export small; the buffer stays small beside
// the engine's page cache.
constexpr qsizetype flushAt = 1 << 19;

// The first six lines of every export.
const char* const openingLines[] = {
    "<HTML><HEAD><TITLE>将数据转成HTML格式</TITLE></HEAD>",
    "<BODY BGCOLOR=\"FFFFFF\">",
    "<TABLE BGCOLOR=\"00AAFF\" WIDTH=\"100%\">",
    "<TR><TD>",
    "<FONT FACE=ARIAL SIZE+=3><B>导出数据</B></FONT></TD></TR>",
    "<TR>",
};

// The ASCII bytes written as they are: all but NUL and the ones markup gives a meaning.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    // Bytes from 0x80 up stay false like NUL, which sends them to the UTF-8 decoder in write().
    for (int c = 1; c < 0x80; ++c)
        plain[size_t(c)] = c != '&' && c != '<' && c != '>' && c != ';' && c != '\r' && c != '\n';
    return plain;
}();

char* copy(char* w, const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(w, text, n);
    return w + n;
}

char* reference(char* w, char32_t code)
{
    *w++ = '&';
    *w++ = '#';
    w = std::to_chars(w, w + 16, quint32(code)).ptr;
    *w++ = ';';
    return w;
}

// value as NumberText writes it, a blank or its minus sign first, when its shortest exact
// form serves: at most 15 significant digits, and a magnitude NumberText writes without an
// exponent (the common case, far cheaper than NumberText); nullptr otherwise.
char* plainNumber(char* w, double value, QByteArrayView decimalPoint)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-4 && magnitude < 1e15)) // zero and NaN as well
        return nullptr;
    if (value > 0)
        *w++ = ' ';
    const char* const digits = w + (value < 0 ? 1 : 0);
    char* const end = std::to_chars(w, w + 40, value, std::chars_format::fixed).ptr;
    char* const point = std::find(w, end, '.');
    if (point == end) // a whole number below 10^15: 15 digits at most
        return end;
    // Below 1 the zeros after the point do not count; above it every digit does.
    const char* first = digits;
    // Counts significant digits. For 0.00125 first moves on to the 1, leaving 3; for 12.5 it stays
    // at the start, and the 4 characters less the point give 3. 0.30000000000000004 has 17 and is
    // left to NumberText.
    if (*first == '0')
        for (first = point + 1; *first == '0';)
            ++first;
    if (end - first - (first < point ? 1 : 0) > 15)
        return nullptr;
    if (decimalPoint.size() == 1) {
        *point = decimalPoint[0];
        return end;
    }
    // A point of another length, such as a numeric reference, shifts the decimals to fit; the
    // ranges overlap, hence memmove. With 7 bytes the end moves on by 6.
    std::memmove(point + decimalPoint.size(), point + 1, size_t(end - point - 1));
    std::memcpy(point, decimalPoint.data(), size_t(decimalPoint.size()));
    return end + decimalPoint.size() - 1;
}

} // namespace

RowReader ResultRows(const ResultSet& result)
{
    return [&result](const NamesSink& names, const RecordSink& record) {
        names(result.fieldNames());
        std::vector<RowValue> values(size_t(result.fieldCount()));
        // Owns the UTF-8 of the current record's text cells, one slot per field, so a cell's bytes
        // last until the next record overwrites them. A sink that wants them longer must copy.
        std::vector<QByteArray> texts(values.size());
        for (int r = 0; r < result.recordCount(); ++r) {
            for (int f = 0; f < result.fieldCount(); ++f) {
                const QVariant v = result.value(r, f);
                RowValue& out = values[size_t(f)];
                switch (v.typeId()) {
                case QMetaType::UnknownType:
                case QMetaType::Nullptr:
                    out = {};
                    break;
                case QMetaType::Double:
                    out = {RowValue::Type::Real, 0, v.toDouble(), {}};
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                    out = {RowValue::Type::Integer, v.toLongLong(), 0, {}};
                    break;
                case QMetaType::Bool:
                    out = {RowValue::Type::Boolean, v.toBool() ? 1 : 0, 0, {}};
                    break;
                case QMetaType::QDate:
                    out = {RowValue::Type::Date, v.toDate().toJulianDay(), 0, {}};
                    break;
                default:
                    texts[size_t(f)] = displayText(v).toUtf8();
                    out = {RowValue::Type::Text, 0, 0, texts[size_t(f)]};
                }
            }
            if (!record(values))
                return;
        }
    };
}

RowReader QueryRows(const Database& db, const QString& sql, const Params& params)
{
    // The statement and its parameters are copied but db is held by reference, so db must outlive
    // the reader. Each call of the reader runs the statement again.
    return [&db, sql, params](const NamesSink& names, const RecordSink& record) {
        db.forEachRow(sql, params, names, record);
    };
}

GbkMarkup::GbkMarkup() : bmp_(0x10000, 0) {}

// The caller must provide room(utf8.size()) bytes at w, as nothing is checked here. The factor of
// 8 is the worst case: one bad byte becomes "&#65533;", which is 8 bytes.
char* GbkMarkup::write(char* w, QByteArrayView utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    // A leading ";" is recognised by nothing having been written yet, not by its place in the
    // input, so one that follows a dropped C1 control is still escaped.
    char* const start = w;
    while (p < end) {
        const unsigned char b = *p;
        if (plainBytes[b]) {
            *w++ = char(b);
            ++p;
            continue;
        }
        const Utf8Char c = ReadUtf8(p, end);
        p += c.length;
        if (!c.valid || c.code == 0)
            w = reference(w, 0xFFFD);
        else if (c.code == '\r' || c.code == '\n')
            w = reference(w, c.code); // raw, a reader turns CR into LF and breaks the line layout
        else if (c.code == '&')
            w = copy(w, "&amp;");
        else if (c.code == '<')
            w = copy(w, "&lt;");
        else if (c.code == '>')
            w = copy(w, "&gt;");
        else if (c.code == ';')
            w = w == start ? copy(w, "&#59;") : copy(w, ";");
        else
            w = writeOther(w, c.code);
    }
    return w;
}

char* GbkMarkup::writeOther(char* w, char32_t code)
{
    if (code >= 0x80 && code < 0xA0)
        return w;
    // The table covers single UTF-16 units, so characters beyond them become references directly:
    // U+1F600 gives "&#128512;".
    const quint32 bytes = code < 0x10000 ? gbkOf(char16_t(code)) : notInGbk;
    if (bytes == notInGbk)
        return reference(w, code);
    // For U+4E2D the entry is 0x2D6D0: count 2, then D6 written here and D0 by the line after.
    if ((bytes >> 16) == 2)
        *w++ = char((bytes >> 8) & 0xff);
    *w++ = char(bytes & 0xff);
    return w;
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
    // Failures are stored too, so a character is tried once. Without a GBK encoder every character
    // looked up ends as a reference.
    if (!encoder.isValid() || encoder.hasError() || gbk.isEmpty() || gbk.size() > 2)
        entry = notInGbk;
    else if (gbk.size() == 1)
        entry = (1u << 16) | quint8(gbk[0]);
    else
        entry = (2u << 16) | (quint32(quint8(gbk[0])) << 8) | quint8(gbk[1]);
    return entry;
}

// The extra 64 KiB takes the record that crosses flushAt, since record() flushes only after a
// whole record.
ExportBuffer::ExportBuffer(QIODevice& out) : out_(out), bytes_(flushAt + (1 << 16)) {}

// Flushing first leaves nothing to preserve, and the buffer grows only for a request larger than
// all of it. Pointers from an earlier room() are no longer good afterwards.
void ExportBuffer::makeRoom(qsizetype n)
{
    flush();
    if (qsizetype(bytes_.size()) < n)
        bytes_.resize(size_t(n));
}

void ExportBuffer::flush()
{
    if (used_ == 0)
        return;
    if (out_.write(bytes_.data(), used_) != used_)
        throw FileError(out_.errorString());
    used_ = 0;
}

// The point is marked up once here, so plainNumber() can insert its bytes as they are.
HtmlTableWriter::HtmlTableWriter(QIODevice& out) : out_(out)
{
    const QByteArray point = QString(QLocale().decimalPoint()).toUtf8();
    decimalPoint_.resize(GbkMarkup::room(point.size()));
    decimalPoint_.truncate(markup_.write(decimalPoint_.data(), point) - decimalPoint_.data());
}

void HtmlTableWriter::begin(const QStringList& names)
{
    // Two of the opening lines carry Chinese, which the source holds in UTF-8.
    QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
    // The last opening line starts the row of field names, which the "</TR>" below closes.
    for (const char* text : openingLines) {
        const QByteArray line = gbk.encode(QString::fromUtf8(text));
        out_.append(line.constData(), line.size());
        put("\r\n");
    }
    for (const QString& name : names) {
        put("<TD BGCOLOR=CCCCC>\r\n<B> &nbsp");
        markup(name.toUtf8());
        put("&nbsp</B>\r\n</TD>\r\n");
    }
    put("</TR>\r\n");
}

void HtmlTableWriter::record(RowValues values)
{
    put("<TR>\r\n");
    for (const RowValue& v : values) {
        put("<TD BGCOLOR=CCCCC>\r\n&nbsp");
        value(v);
        put("&nbsp\r\n</TD>\r\n");
    }
    put("</TR>\r\n");
    if (out_.size() >= flushAt)
        out_.flush();
}

// Whatever is still buffered reaches the device only through this flush; the buffer does not write
// itself out when destroyed.
void HtmlTableWriter::end()
{
    put("</TABLE></BODY></HTML>\r\n");
    out_.flush();
}

void HtmlTableWriter::markup(QByteArrayView utf8)
{
    out_.end(markup_.write(out_.room(GbkMarkup::room(utf8.size())), utf8));
}

void HtmlTableWriter::value(const RowValue& v)
{
    switch (v.type) {
    case RowValue::Type::Null:
        return put("Null");
    case RowValue::Type::Real:
        return number(v.real);
    case RowValue::Type::Integer:
        return integer(v.integer);
    case RowValue::Type::Boolean:
        return v.integer ? put("True") : put("False");
    case RowValue::Type::Date:
        return date(v.integer);
    case RowValue::Type::Text:
    case RowValue::Type::Blob:
        return markup(v.bytes);
    }
}

// One blank before a number, or its minus sign in that place, and one blank after.
void HtmlTableWriter::number(double v)
{
    // plainNumber() may have written some bytes before giving nullptr. As end() was not called,
    // the fallback below writes over them.
    char* w = out_.room(64 + decimalPoint_.size());
    if (char* end = plainNumber(w, v, decimalPoint_)) {
        *end++ = ' ';
        return out_.end(end);
    }
    const QString text = NumberText(v);
    if (!text.startsWith(u'-'))
        put(" ");
    markup(text.toUtf8());
    put(" ");
}

void HtmlTableWriter::integer(qint64 v)
{
    // The longest value, the lowest qint64, takes 20 characters, and the blank after it makes 21.
    // 7 gives " 7 " and -7 gives "-7 ".
    char* w = out_.room(24);
    if (v >= 0)
        *w++ = ' ';
    w = std::to_chars(w, w + 21, v).ptr;
    *w++ = ' ';
    out_.end(w);
}

// A list is usually ordered by day, so one day's text serves many rows.
void HtmlTableWriter::date(qint64 julianDay)
{
    if (julianDay != lastDay_) {
        lastDay_ = julianDay;
        const QByteArray text = displayText(QDate::fromJulianDay(julianDay)).toUtf8();
        lastDate_.resize(GbkMarkup::room(text.size()));
        lastDate_.truncate(markup_.write(lastDate_.data(), text) - lastDate_.data());
    }
    out_.append(lastDate_.constData(), lastDate_.size());
}

HtmlOutcome WriteHtmlFile(const QString& path, const RowReader& rows, const std::function<bool(qint64)>& keepGoing)
{
    const auto failure = [&path](const QString& text) {
        return FileError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), text));
    };
    QSaveFile file(path);
    // If no temporary file can be made beside path, open() fails instead of writing over path
    // itself, which an abandoned export could not undo.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    HtmlTableWriter writer(file);
    qint64 records = 0;
    bool cancelled = false;
    try {
        rows([&](const QStringList& names) { writer.begin(names); },
             [&](RowValues values) {
                 writer.record(values);
                 ++records;
                 // An empty keepGoing never cancels. The record is already written and counted
                 // when it is asked.
                 cancelled = keepGoing && !keepGoing(records);
                 return !cancelled;
             });
    } catch (const FileError& e) {
        // Adds the path to the device's bare message; other exceptions from rows, such as DbError,
        // pass through unchanged.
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
