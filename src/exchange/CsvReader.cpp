/*
 * Turns a CSV or tab-separated file into rows of strings, or throws ImportRefusal with a message
 * for the user. ReadCsvFile reads the bytes, refuses NUL, decodes them to UTF-16 and hands the
 * text to CsvParser, which moves a single cursor through it: rows() calls record(), which calls
 * field(), which passes quoted fields on to quoted(). The limits on bytes, rows, columns and cell
 * length are checked along the way, so an unsuitable file is refused early.
 */
#include "SheetReaders.h"

#include "Utf8.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <cstring>

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Counts the LF bytes before at: in "a\nb" followed by NUL, at is 3, one LF precedes it, and the
// answer is 2.
int lineOf(const QByteArray& bytes, qsizetype at)
{
    return int(std::count(bytes.cbegin(), bytes.cbegin() + at, '\n')) + 1;
}

QByteArray readWhole(const QString& path, const SheetLimits& limits)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ImportRefusal(QStringLiteral("无法打开文件 %1: %2").arg(shown(path), file.errorString()));
    if (file.size() > limits.fileBytes)
        throw ImportRefusal(QStringLiteral("文件 %1 有 %2 MiB, 超过一次导入的上限 %3 MiB。请分成几个文件导入。")
                                .arg(shown(path)).arg(file.size() >> 20).arg(limits.fileBytes >> 20));
    // The read is capped as well as the size checked, so memory stays bounded even if the file
    // grows in between.
    QByteArray bytes = file.read(limits.fileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw ImportRefusal(QStringLiteral("无法读取文件 %1: %2").arg(shown(path), file.errorString()));
    return bytes;
}

bool isUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const Utf8Char c = ReadUtf8(p, end);
        if (!c.valid)
            return false;
        p += c.length;
    }
    return true;
}

QString decode(const QByteArray& bytes, TextEncoding encoding, const QString& path, QString& used)
{
    // A byte-order mark outranks Detect, but not an explicit choice of GBK. Without a mark, Detect
    // takes UTF-8 only if the whole file is well-formed; plain ASCII passes that test too.
    if (bytes.startsWith("\xEF\xBB\xBF") && encoding != TextEncoding::Gbk)
        encoding = TextEncoding::Utf8;
    else if (encoding == TextEncoding::Detect)
        encoding = isUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
    used = encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
    // Stateless makes a sequence cut off at the end of the file an error instead of something held
    // back for a next call. The conversion to QString does the decoding, so hasError() means
    // something only after it.
    QStringDecoder decoder(encoding == TextEncoding::Utf8 ? "UTF-8" : "GBK", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ImportRefusal(QStringLiteral("文件 %1 不是 %2 编码的文本。请选择另一种编码再读。").arg(shown(path), used));
    return text;
}

// The separator of the first line: a tab when it has tabs and no comma.
char16_t separatorOf(QStringView text)
{
    // Without any LF the whole text counts as the first line. A line with both tabs and commas
    // gives a comma.
    const qsizetype end = text.indexOf(u'\n');
    const QStringView first = text.left(end < 0 ? text.size() : end);
    return first.contains(u'\t') && !first.contains(u',') ? u'\t' : u',';
}

// Takes off the "'" our CSV export puts before a text that would run as a formula.
QString unguarded(QStringView field)
{
    // "'=1+1" becomes "=1+1", while "'abc" and a lone "'" stay as they are.
    if (field.size() > 1 && field[0] == u'\'' && QStringView(u"=+-@").contains(field[1]))
        field = field.mid(1);
    return field.toString();
}

// Each field is cut out of the decoded text whole, one string made per field rather than
// grown a character at a time.
class CsvParser {
public:
    // Keeps a pointer into text and a reference to limits, copying neither, so both must outlive
    // the parser.
    CsvParser(QStringView text, const SheetLimits& limits)
        : text_(text.utf16()), size_(text.size()), limits_(limits), sep_(separatorOf(text))
    {
    }

    QList<QStringList> rows()
    {
        while (at_ < size_) {
            QStringList row = record();
            // A line holding only "" is dropped here as well. record() has counted the line
            // already, so later messages still give the right number.
            if (!(row.size() == 1 && row[0].isEmpty())) // blank lines are no rows
                rows_ << row;
            // One row more than the limit is let through, as room for the headings: with a limit
            // of 1000, the 1002nd row throws.
            if (rows_.size() > limits_.rows + 1)
                throw ImportRefusal(QStringLiteral("文件超过 %1 行货品, 超过一次导入的上限。请分成几个文件导入。")
                                        .arg(limits_.rows));
        }
        return rows_;
    }

private:
    bool endsField(char16_t c) const { return c == sep_ || c == u'\n' || c == u'\r'; }

    QStringList record()
    {
        ++line_;
        // Kept apart from line_, which moves on when a quoted field spans lines; messages name the
        // line where the record began.
        const int first = line_;
        QStringList row;
        row.reserve(width_);
        for (;;) {
            row << field(first);
            if (row.size() > limits_.columns)
                throw ImportRefusal(QStringLiteral("第 %1 行超过 %2 列, 不像是一张货品表。").arg(first).arg(limits_.columns));
            if (at_ >= size_)
                break;
            // field() stops only at a separator, a line end or the end of the text, so this
            // character is one of the first two. After a separator the loop runs again even at the
            // end of the text, so "a," gives two fields.
            const char16_t c = text_[at_++];
            // CR LF is one line end; left in place, the LF would start an empty record and put
            // line_ one too high.
            if (c == u'\r' && at_ < size_ && text_[at_] == u'\n')
                ++at_;
            if (c != sep_)
                break; // a line end
        }
        width_ = row.size();
        return row;
    }

    QString field(int first)
    {
        if (at_ < size_ && text_[at_] == u'"')
            return quoted(first);
        // A quote counts only as the first character of a field; in a"b it is ordinary text.
        const qsizetype from = at_;
        while (at_ < size_ && !endsField(text_[at_]))
            ++at_;
        tooLong(at_ - from, first);
        return unguarded(QStringView(text_ + from, at_ - from));
    }

    // Collects the runs between quotes. For "a""b"c it takes a, then one quote for the doubled
    // pair, then b, and after the closing quote adds c, giving a"bc.
    QString quoted(int first)
    {
        QString out;
        ++at_;
        for (;;) {
            const qsizetype from = at_;
            while (at_ < size_ && text_[at_] != u'"') {
                // Line ends inside quotes are counted here, because record() adds only one line
                // per record.
                if (text_[at_] == u'\n')
                    ++line_;
                ++at_;
            }
            if (at_ > from) {
                out.append(QStringView(text_ + from, at_ - from));
                tooLong(out.size(), first);
            }
            if (at_ >= size_)
                throw ImportRefusal(QStringLiteral("第 %1 行开始的引号到文件末尾也没有结束。").arg(first));
            ++at_;
            if (at_ < size_ && text_[at_] == u'"') {
                out += u'"';
                ++at_;
                continue;
            }
            // Anything up to the separator after the closing quote belongs to the field.
            const qsizetype rest = at_;
            while (at_ < size_ && !endsField(text_[at_]))
                ++at_;
            out.append(QStringView(text_ + rest, at_ - rest));
            return unguarded(out);
        }
    }

    void tooLong(qsizetype chars, int first) const
    {
        if (chars > limits_.cellChars)
            throw ImportRefusal(QStringLiteral("第 %1 行有一格长于 %2 个字符, 不像是一张货品表。").arg(first).arg(limits_.cellChars));
    }

    const char16_t* text_;
    const qsizetype size_;
    const SheetLimits& limits_;
    const char16_t sep_;
    // Index of the next unread character; it never passes size_.
    qsizetype at_ = 0;
    int line_ = 0;
    qsizetype width_ = 0; // the last row's fields, as room for the next
    QList<QStringList> rows_;
};

} // namespace

SheetTable ReadCsvFile(const QString& path, TextEncoding encoding, const SheetLimits& limits)
{
    const QByteArray bytes = readWhole(path, limits);
    // Looked for in the raw bytes, before any encoding is guessed, so binary files and UTF-16 text
    // with ASCII characters in it are turned away here.
    if (const char* nul = static_cast<const char*>(std::memchr(bytes.constData(), 0, size_t(bytes.size()))))
        throw ImportRefusal(QStringLiteral("文件 %1 第 %2 行含有 NUL 字符: 它不是文本表格 (CSV)。")
                                .arg(shown(path)).arg(lineOf(bytes, nul - bytes.constData())));
    SheetTable table;
    const QString text = decode(bytes, encoding, path, table.encoding);
    // A mark left in the text would become part of the first heading. body only views text, which
    // therefore has to live until the parser is done.
    const QStringView body = QStringView(text).mid(text.startsWith(QChar(0xFEFF)) ? 1 : 0);
    table.rows = CsvParser(body, limits).rows();
    if (table.rows.isEmpty())
        throw ImportRefusal(QStringLiteral("文件 %1 是空的。").arg(shown(path)));
    return table;
}

SheetTable ReadSheetFile(const QString& path, TextEncoding encoding, const SheetLimits& limits)
{
    // The file name alone decides, not the content; encoding plays no part for .xlsx.
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return ReadXlsxFile(path, limits);
    return ReadCsvFile(path, encoding, limits);
}
