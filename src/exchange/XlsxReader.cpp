#include "SheetReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <functional>
#include <utility>
#include <unzip.h>

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The workbook's zip, each part read in pieces into an XML reader; all parts together
// may unzip to so many bytes only, whatever their headers claim.
class Workbook {
public:
    Workbook(const QString& path, const SheetLimits& limits) : path_(path), limits_(limits)
    {
        if (QFileInfo(path).size() > limits.fileBytes)
            throw ImportRefusal(QStringLiteral("文件 %1 有 %2 MiB, 超过一次导入的上限 %3 MiB。请分成几个文件导入。")
                                    .arg(shown(path)).arg(QFileInfo(path).size() >> 20).arg(limits.fileBytes >> 20));
        zip_ = unzOpen64(QFile::encodeName(path).constData());
        if (!zip_)
            throw notAWorkbook();
        if (declaredSize() > quint64(limits.unzippedBytes))
            throw bomb();
    }
    ~Workbook() { unzClose(zip_); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool has(const QString& part) { return unzLocateFile(zip_, part.toUtf8().constData(), 0) == UNZ_OK; }

    // Hands every token (the reader on it) to token, as the part comes in pieces; false
    // from it stops.
    void read(const QString& part, const std::function<bool(QXmlStreamReader&)>& token)
    {
        if (!has(part) || unzOpenCurrentFile(zip_) != UNZ_OK)
            throw notAWorkbook();
        QXmlStreamReader xml;
        QByteArray piece(1 << 16, Qt::Uninitialized);
        bool going = true;
        while (going) {
            const int n = unzReadCurrentFile(zip_, piece.data(), unsigned(piece.size()));
            if (n < 0) {
                unzCloseCurrentFile(zip_);
                throw notAWorkbook();
            }
            unzipped_ += n;
            if (unzipped_ > limits_.unzippedBytes) {
                unzCloseCurrentFile(zip_);
                throw bomb();
            }
            if (n > 0)
                xml.addData(piece.left(n));
            going = tokens(xml, token) && n > 0;
        }
        unzCloseCurrentFile(zip_);
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw notAWorkbook(xml.errorString());
    }

    ImportRefusal notAWorkbook(const QString& why = {}) const
    {
        return ImportRefusal(QStringLiteral("文件 %1 不是可以读取的 Excel 工作簿 (.xlsx)。%2").arg(shown(path_), why));
    }

private:
    ImportRefusal bomb() const
    {
        return ImportRefusal(QStringLiteral("文件 %1 解压后超过 %2 MiB (可能是压缩炸弹), 不予读取。")
                                 .arg(shown(path_)).arg(limits_.unzippedBytes >> 20));
    }

    // What the parts say they unzip to. minizip never unzips a part beyond what it says, so a
    // bomb is refused here before a byte is inflated; the count while unzipping stays as the
    // bound that does not rest on that.
    quint64 declaredSize()
    {
        quint64 total = 0;
        for (int rc = unzGoToFirstFile(zip_); rc == UNZ_OK; rc = unzGoToNextFile(zip_)) {
            unz_file_info64 info{};
            if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
                throw notAWorkbook();
            total += info.uncompressed_size;
        }
        return total;
    }

    bool tokens(QXmlStreamReader& xml, const std::function<bool(QXmlStreamReader&)>& token)
    {
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType t = xml.readNext();
            if (t == QXmlStreamReader::DTD)
                throw ImportRefusal(QStringLiteral("文件 %1 带有文档类型定义 (DTD, 可引用外部实体), 不予读取。")
                                        .arg(shown(path_)));
            if (t != QXmlStreamReader::Invalid && !token(xml))
                return false;
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            throw notAWorkbook(xml.errorString());
        return true;
    }

    QString path_;
    const SheetLimits& limits_;
    unzFile zip_ = nullptr;
    qint64 unzipped_ = 0;
};

// The part of the first sheet, through the workbook and its relations.
QString firstSheetPart(Workbook& book)
{
    QString id;
    book.read(QStringLiteral("xl/workbook.xml"), [&](QXmlStreamReader& xml) {
        if (!xml.isStartElement() || xml.name() != u"sheet")
            return true;
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == u"id")
                id = a.value().toString();
        return false;
    });
    QString target;
    if (book.has(QStringLiteral("xl/_rels/workbook.xml.rels")))
        book.read(QStringLiteral("xl/_rels/workbook.xml.rels"), [&](QXmlStreamReader& xml) {
            if (xml.isStartElement() && xml.name() == u"Relationship" && xml.attributes().value(QLatin1String("Id")) == id)
                target = xml.attributes().value(QLatin1String("Target")).toString();
            return target.isEmpty();
        });
    if (target.isEmpty())
        return QStringLiteral("xl/worksheets/sheet1.xml");
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// Text in runs (<si>, <is>): the characters of its <t> elements, the phonetic runs left
// out. Told every token in between.
class Runs {
public:
    void token(QXmlStreamReader& xml)
    {
        if (xml.isStartElement() || xml.isEndElement()) {
            const int step = xml.isStartElement() ? 1 : -1;
            if (xml.name() == u"rPh")
                phonetic_ += step;
            else if (xml.name() == u"t")
                inText_ = step > 0;
        } else if (xml.isCharacters() && inText_ && phonetic_ == 0) {
            text_ += xml.text();
        }
    }
    QString take()
    {
        inText_ = false;
        phonetic_ = 0;
        return std::exchange(text_, QString());
    }

private:
    QString text_;
    bool inText_ = false;
    int phonetic_ = 0;
};

QStringList sharedStrings(Workbook& book)
{
    QStringList strings;
    Runs runs;
    bool inString = false;
    if (book.has(QStringLiteral("xl/sharedStrings.xml")))
        book.read(QStringLiteral("xl/sharedStrings.xml"), [&](QXmlStreamReader& xml) {
            if (xml.name() == u"si" && (xml.isStartElement() || xml.isEndElement())) {
                inString = xml.isStartElement();
                if (!inString)
                    strings << runs.take();
            } else if (inString) {
                runs.token(xml);
            }
            return true;
        });
    return strings;
}

// "AB12" → 27 (from 0), -1 without letters.
int columnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : column - 1;
}

class SheetRows {
public:
    SheetRows(const QStringList& strings, const SheetLimits& limits) : strings_(strings), limits_(limits) {}

    bool token(QXmlStreamReader& xml)
    {
        const bool start = xml.isStartElement();
        const bool end = xml.isEndElement();
        if (start && xml.name() == u"row")
            startRow(xml);
        else if (start && xml.name() == u"c")
            startCell(xml);
        else if (inCell_ && (start || end) && xml.name() == u"v")
            inValue_ = start;
        else if (inCell_ && (start || end) && xml.name() == u"is")
            inRuns_ = start;
        else if (inCell_ && end && xml.name() == u"c")
            endCell();
        else if (inValue_ && xml.isCharacters())
            value_ += xml.text();
        else if (inRuns_)
            runs_.token(xml);
        if (value_.size() > limits_.cellChars)
            throw ImportRefusal(QStringLiteral("工作表第 %1 行有一格长于 %2 个字符, 不像是一张货品表。")
                                    .arg(row_ + 1).arg(limits_.cellChars));
        return true;
    }
    QList<QStringList> rows()
    {
        while (!rows_.isEmpty() && rows_.last().join(QString()).trimmed().isEmpty())
            rows_.removeLast();
        return rows_;
    }

private:
    void startRow(QXmlStreamReader& xml)
    {
        const int number = xml.attributes().value(QLatin1String("r")).toInt();
        const int index = number > 0 ? number - 1 : int(rows_.size());
        if (index > limits_.rows)
            throw ImportRefusal(QStringLiteral("工作表超过 %1 行货品, 超过一次导入的上限。请分成几个文件导入。")
                                    .arg(limits_.rows));
        while (rows_.size() <= index)
            rows_.append(QStringList());
        row_ = index;
    }

    void startCell(QXmlStreamReader& xml)
    {
        if (rows_.isEmpty())
            rows_.append(QStringList());
        type_ = xml.attributes().value(QLatin1String("t")).toString();
        column_ = columnOf(xml.attributes().value(QLatin1String("r")));
        if (column_ < 0)
            column_ = int(rows_[row_].size());
        if (column_ >= limits_.columns)
            throw ImportRefusal(QStringLiteral("工作表第 %1 行超过 %2 列, 不像是一张货品表。").arg(row_ + 1).arg(limits_.columns));
        inCell_ = true;
        value_.clear();
    }

    void endCell()
    {
        inCell_ = inValue_ = inRuns_ = false;
        QString value = type_ == u"inlineStr" ? runs_.take() : value_;
        if (type_ == u"s")
            value = strings_.value(value.toInt());
        else if (type_ == u"b")
            value = value == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        QStringList& row = rows_[row_];
        while (row.size() <= column_)
            row.append(QString());
        row[column_] = value;
    }

    const QStringList& strings_;
    const SheetLimits& limits_;
    QList<QStringList> rows_;
    int row_ = 0;
    int column_ = 0;
    QString type_;
    QString value_;
    Runs runs_;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inRuns_ = false;
};

} // namespace

SheetTable ReadXlsxFile(const QString& path, const SheetLimits& limits)
{
    Workbook book(path, limits);
    const QString part = firstSheetPart(book);
    const QStringList strings = sharedStrings(book);
    SheetRows rows(strings, limits);
    book.read(part, [&](QXmlStreamReader& xml) { return rows.token(xml); });
    SheetTable table;
    table.rows = rows.rows();
    if (table.rows.isEmpty())
        throw ImportRefusal(QStringLiteral("文件 %1 的第一张工作表是空的。").arg(shown(path)));
    return table;
}
