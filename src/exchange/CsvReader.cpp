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
    if (bytes.startsWith("\xEF\xBB\xBF") && encoding != TextEncoding::Gbk)
        encoding = TextEncoding::Utf8;
    else if (encoding == TextEncoding::Detect)
        encoding = isUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
    used = encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
    QStringDecoder decoder(encoding == TextEncoding::Utf8 ? "UTF-8" : "GBK", QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw ImportRefusal(QStringLiteral("文件 %1 不是 %2 编码的文本。请选择另一种编码再读。").arg(shown(path), used));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The separator of the first line: a tab when it has tabs and no comma.
QChar separatorOf(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QStringView first = QStringView(text).left(end < 0 ? text.size() : end);
    return first.contains(u'\t') && !first.contains(u',') ? QChar(u'\t') : QChar(u',');
}

// Takes off the "'" our CSV export puts before a text that would run as a formula.
QString unguarded(QString field)
{
    if (field.size() > 1 && field[0] == u'\'' && QStringView(u"=+-@").contains(field[1]))
        field.remove(0, 1);
    return field;
}

class CsvParser {
public:
    CsvParser(const QString& text, const SheetLimits& limits) : text_(text), limits_(limits), sep_(separatorOf(text)) {}

    QList<QStringList> rows()
    {
        while (at_ < text_.size()) {
            QStringList row = record();
            if (!(row.size() == 1 && row[0].isEmpty())) // blank lines are no rows
                rows_ << row;
            if (rows_.size() > limits_.rows + 1)
                throw ImportRefusal(QStringLiteral("文件超过 %1 行货品, 超过一次导入的上限。请分成几个文件导入。")
                                        .arg(limits_.rows));
        }
        return rows_;
    }

private:
    QStringList record()
    {
        ++line_;
        const int first = line_;
        QStringList row;
        for (;;) {
            row << unguarded(field(first));
            if (row.size() > limits_.columns)
                throw ImportRefusal(QStringLiteral("第 %1 行超过 %2 列, 不像是一张货品表。").arg(first).arg(limits_.columns));
            if (at_ >= text_.size())
                return row;
            const QChar c = text_[at_++];
            if (c == u'\r' && at_ < text_.size() && text_[at_] == u'\n')
                ++at_;
            if (c != sep_)
                return row; // a line end
        }
    }

    QString field(int first)
    {
        QString out;
        if (at_ < text_.size() && text_[at_] == u'"')
            return quoted(first);
        while (at_ < text_.size()) {
            const QChar c = text_[at_];
            if (c == sep_ || c == u'\n' || c == u'\r')
                break;
            out += c;
            ++at_;
            tooLong(out, first);
        }
        return out;
    }

    QString quoted(int first)
    {
        QString out;
        ++at_;
        while (at_ < text_.size()) {
            const QChar c = text_[at_++];
            if (c == u'"') {
                if (at_ < text_.size() && text_[at_] == u'"') {
                    out += u'"';
                    ++at_;
                    continue;
                }
                // Anything up to the separator after the closing quote belongs to the field.
                while (at_ < text_.size() && text_[at_] != sep_ && text_[at_] != u'\n' && text_[at_] != u'\r')
                    out += text_[at_++];
                return out;
            }
            if (c == u'\n')
                ++line_;
            out += c;
            tooLong(out, first);
        }
        throw ImportRefusal(QStringLiteral("第 %1 行开始的引号到文件末尾也没有结束。").arg(first));
    }

    void tooLong(const QString& field, int first) const
    {
        if (field.size() > limits_.cellChars)
            throw ImportRefusal(QStringLiteral("第 %1 行有一格长于 %2 个字符, 不像是一张货品表。").arg(first).arg(limits_.cellChars));
    }

    const QString& text_;
    const SheetLimits& limits_;
    const QChar sep_;
    qsizetype at_ = 0;
    int line_ = 0;
    QList<QStringList> rows_;
};

} // namespace

SheetTable ReadCsvFile(const QString& path, TextEncoding encoding, const SheetLimits& limits)
{
    const QByteArray bytes = readWhole(path, limits);
    if (const char* nul = static_cast<const char*>(std::memchr(bytes.constData(), 0, size_t(bytes.size()))))
        throw ImportRefusal(QStringLiteral("文件 %1 第 %2 行含有 NUL 字符: 它不是文本表格 (CSV)。")
                                .arg(shown(path)).arg(lineOf(bytes, nul - bytes.constData())));
    SheetTable table;
    const QString text = decode(bytes, encoding, path, table.encoding);
    table.rows = CsvParser(text, limits).rows();
    if (table.rows.isEmpty())
        throw ImportRefusal(QStringLiteral("文件 %1 是空的。").arg(shown(path)));
    return table;
}

SheetTable ReadSheetFile(const QString& path, TextEncoding encoding, const SheetLimits& limits)
{
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return ReadXlsxFile(path, limits);
    return ReadCsvFile(path, encoding, limits);
}
