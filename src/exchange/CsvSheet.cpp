/*
 * Writes rows as CSV to a device and formats copied cells as tab-separated text. A CsvSheetWriter
 * puts out the byte-order mark when constructed, then expects begin() for the headings, record()
 * for each row and end() to flush. Headings and text values go through CleanCellText and CsvField,
 * while numbers, days and booleans are written directly.
 */
#include "CsvSheet.h"

#include "CellText.h"
#include "NumberFormat.h"

#include <QDate>
#include <charconv>

namespace {

bool needsQuotes(QByteArrayView utf8, char separator)
{
    for (const char c : utf8)
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    return false;
}

} // namespace

// The guard goes inside the quotes, so that it is the first character of the field's value: =A,"x"
// with a comma separator becomes "'=A,""x""". A quote in the text forces quoting, so doubling
// happens only within quotes.
QByteArray CsvField(QByteArrayView utf8, char separator)
{
    QByteArray out;
    out.reserve(utf8.size() + 3);
    const bool quoted = needsQuotes(utf8, separator);
    if (quoted)
        out += '"';
    if (LooksLikeFormula(utf8))
        out += '\'';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    if (quoted)
        out += '"';
    return out;
}

QString TabSeparated(const QList<QList<CopiedCell>>& rows)
{
    QByteArray out;
    for (const QList<CopiedCell>& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += '\t';
            const QByteArray utf8 = row[c].text.toUtf8();
            // A number skips CsvField, so -5 stays a number, while the text -5 becomes '-5.
            out += row[c].number ? utf8 : CsvField(utf8, '\t');
        }
        out += '\n';
    }
    return QString::fromUtf8(out);
}

CsvSheetWriter::CsvSheetWriter(QIODevice& out) : out_(out)
{
    out_.append("\xEF\xBB\xBF", 3);
}

void CsvSheetWriter::begin(const QStringList& names)
{
    for (const QString& name : names) {
        if (!first_)
            out_.append(",", 1);
        first_ = false;
        text(name.toUtf8());
    }
    out_.append("\r\n", 2);
}

void CsvSheetWriter::record(RowValues values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out_.append(",", 1);
        field(values[i]);
    }
    out_.append("\r\n", 2);
}

void CsvSheetWriter::end()
{
    out_.flush();
}

void CsvSheetWriter::field(const RowValue& v)
{
    switch (v.type) {
    case RowValue::Type::Null:
        return;
    case RowValue::Type::Integer: {
        // The longest 64-bit integer, -9223372036854775808, takes 20 characters, so 24 are enough.
        char* w = out_.room(24);
        out_.end(std::to_chars(w, w + 24, v.integer).ptr);
        return;
    }
    case RowValue::Type::Real: {
        // The point is fixed to "." because this text is not quoted: a decimal comma would split
        // the field in two.
        const QByteArray number = NumberText(v.real, QStringLiteral(".")).toUtf8();
        return out_.append(number.constData(), number.size());
    }
    case RowValue::Type::Boolean:
        return v.integer ? out_.append("TRUE", 4) : out_.append("FALSE", 5);
    case RowValue::Type::Date: {
        // The integer is a Julian day number: 2451545 gives 2000-01-01.
        const QByteArray day = QDate::fromJulianDay(v.integer).toString(Qt::ISODate).toLatin1();
        return out_.append(day.constData(), day.size());
    }
    case RowValue::Type::Text:
    case RowValue::Type::Blob:
        break;
    }
    text(v.bytes);
}

void CsvSheetWriter::text(QByteArrayView utf8)
{
    // Cleaning comes first because dropping a control can bring a "=" to the front, which CsvField
    // must then see. CsvField returns its own copy, so scratch_ is free for the next call.
    const QByteArray field = CsvField(CleanCellText(utf8, scratch_), ',');
    out_.append(field.constData(), field.size());
}
