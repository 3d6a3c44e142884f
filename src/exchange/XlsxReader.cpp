#include "SheetReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <expat.h>
#include <unzip.h>

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// An element's or attribute's name without its prefix: "x:row" is a row as "row" is.
std::string_view localName(const XML_Char* name)
{
    const std::string_view whole(name);
    const auto colon = whole.find(':');
    return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

// The value of the attribute of that local name (the last, if several), or none. The
// namespace declarations are no attributes.
const XML_Char* attribute(const XML_Char** attributes, std::string_view name)
{
    const XML_Char* value = nullptr;
    for (; *attributes; attributes += 2)
        if (localName(attributes[0]) == name && std::strncmp(attributes[0], "xmlns", 5) != 0)
            value = attributes[1];
    return value;
}

// What a part's XML holds, as it is read: elements by their local names, their text in
// UTF-8, in pieces.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    // False stops the reading.
    virtual bool start(std::string_view name, const XML_Char** attributes) = 0;
    virtual void end(std::string_view) {}
    virtual void text(std::string_view) {}
};

// Expat is C: what the handlers throw is held here and thrown again once it has returned.
struct ParseState {
    ParseState(XML_Parser p, XmlEvents& e) : parser(p), events(e) {}

    XML_Parser parser;
    XmlEvents& events;
    bool stopped = false;
    bool doctype = false;
    std::exception_ptr failure;

    template <class Work> void handle(Work&& work)
    {
        if (stopped)
            return;
        try {
            if (!work())
                stop();
        } catch (...) {
            failure = std::current_exception();
            stop();
        }
    }
    void stop()
    {
        stopped = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

void XMLCALL onStart(void* state, const XML_Char* name, const XML_Char** attributes)
{
    auto* s = static_cast<ParseState*>(state);
    s->handle([&] { return s->events.start(localName(name), attributes); });
}

void XMLCALL onEnd(void* state, const XML_Char* name)
{
    auto* s = static_cast<ParseState*>(state);
    s->handle([&] {
        s->events.end(localName(name));
        return true;
    });
}

void XMLCALL onText(void* state, const XML_Char* text, int length)
{
    auto* s = static_cast<ParseState*>(state);
    s->handle([&] {
        s->events.text(std::string_view(text, size_t(length)));
        return true;
    });
}

// A document type may declare entities, external ones among them: such a part is not read.
void XMLCALL onDoctype(void* state, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    auto* s = static_cast<ParseState*>(state);
    s->doctype = true;
    s->stop();
}

// The workbook's zip, each part read in pieces into an XML parser; all parts together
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

    // Tells events what the part holds, as it comes in pieces, until it says stop. A part
    // cut short ends where it was cut.
    void read(const QString& part, XmlEvents& events)
    {
        if (!has(part) || unzOpenCurrentFile(zip_) != UNZ_OK)
            throw notAWorkbook();
        // Names are told apart by their local part, as the sheets' writers mean them; the
        // parser's own namespace work would cost a copy of every name.
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                               XML_ParserFree);
        if (!parser) {
            unzCloseCurrentFile(zip_);
            throw std::bad_alloc();
        }
        ParseState state(parser.get(), events);
        XML_SetUserData(parser.get(), &state);
        XML_SetElementHandler(parser.get(), onStart, onEnd);
        XML_SetCharacterDataHandler(parser.get(), onText);
        XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
        XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
        const char* error = nullptr;
        int n = 0;
        do {
            n = unzReadCurrentFile(zip_, piece_.data(), unsigned(piece_.size()));
            if (n < 0) {
                unzCloseCurrentFile(zip_);
                throw notAWorkbook();
            }
            unzipped_ += n;
            if (unzipped_ > limits_.unzippedBytes) {
                unzCloseCurrentFile(zip_);
                throw bomb();
            }
            // Never told the end: a part cut short is taken as far as it goes.
            if (n > 0 && XML_Parse(parser.get(), piece_.constData(), n, XML_FALSE) == XML_STATUS_ERROR && !state.stopped)
                error = XML_ErrorString(XML_GetErrorCode(parser.get()));
        } while (n > 0 && !state.stopped && !error);
        unzCloseCurrentFile(zip_);
        if (state.failure)
            std::rethrow_exception(state.failure);
        if (state.doctype)
            throw ImportRefusal(QStringLiteral("文件 %1 带有文档类型定义 (DTD, 可引用外部实体), 不予读取。").arg(shown(path_)));
        if (error)
            throw notAWorkbook(QString::fromUtf8(error));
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

    QString path_;
    const SheetLimits& limits_;
    unzFile zip_ = nullptr;
    qint64 unzipped_ = 0;
    QByteArray piece_ = QByteArray(1 << 16, Qt::Uninitialized);
};

// An attribute as text; a missing one is empty.
QString attributeText(const XML_Char** attributes, std::string_view name)
{
    const XML_Char* value = attribute(attributes, name);
    return value ? QString::fromUtf8(value) : QString();
}

// The sheet's relation id on the workbook's first <sheet>.
class FirstSheet : public XmlEvents {
public:
    QString id;
    bool start(std::string_view name, const XML_Char** attributes) override
    {
        if (name != "sheet")
            return true;
        id = attributeText(attributes, "id");
        return false;
    }
};

// The target of the relation of that id.
class RelationTarget : public XmlEvents {
public:
    explicit RelationTarget(const QString& id) : id_(id) {}
    QString target;
    bool start(std::string_view name, const XML_Char** attributes) override
    {
        if (name == "Relationship" && attributeText(attributes, "Id") == id_)
            target = attributeText(attributes, "Target");
        return target.isEmpty();
    }

private:
    QString id_;
};

// The part of the first sheet, through the workbook and its relations.
QString firstSheetPart(Workbook& book)
{
    FirstSheet sheet;
    book.read(QStringLiteral("xl/workbook.xml"), sheet);
    RelationTarget relation(sheet.id);
    if (book.has(QStringLiteral("xl/_rels/workbook.xml.rels")))
        book.read(QStringLiteral("xl/_rels/workbook.xml.rels"), relation);
    const QString& target = relation.target;
    if (target.isEmpty())
        return QStringLiteral("xl/worksheets/sheet1.xml");
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

// Text in runs (<si>, <is>): the characters of its <t> elements, the phonetic runs left
// out. Told everything in between.
class Runs {
public:
    void start(std::string_view name) { element(name, 1); }
    void end(std::string_view name) { element(name, -1); }
    void text(std::string_view chars)
    {
        if (inText_ && phonetic_ == 0)
            text_ += chars;
    }
    QString take()
    {
        inText_ = false;
        phonetic_ = 0;
        const QString taken = QString::fromUtf8(text_.data(), qsizetype(text_.size()));
        text_.clear();
        return taken;
    }

private:
    void element(std::string_view name, int step)
    {
        if (name == "rPh")
            phonetic_ += step;
        else if (name == "t")
            inText_ = step > 0;
    }

    std::string text_;
    bool inText_ = false;
    int phonetic_ = 0;
};

class SharedStrings : public XmlEvents {
public:
    QStringList strings;
    bool start(std::string_view name, const XML_Char**) override
    {
        if (name == "si")
            inString_ = true;
        else if (inString_)
            runs_.start(name);
        return true;
    }
    void end(std::string_view name) override
    {
        if (name == "si") {
            inString_ = false;
            strings << runs_.take();
        } else if (inString_) {
            runs_.end(name);
        }
    }
    void text(std::string_view chars) override
    {
        if (inString_)
            runs_.text(chars);
    }

private:
    Runs runs_;
    bool inString_ = false;
};

QStringList sharedStrings(Workbook& book)
{
    SharedStrings shared;
    if (book.has(QStringLiteral("xl/sharedStrings.xml")))
        book.read(QStringLiteral("xl/sharedStrings.xml"), shared);
    return shared.strings;
}

// A whole number in an attribute or a cell, read as Qt reads one; 0 when it is none.
int wholeNumber(std::string_view text)
{
    if (!text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string_view::npos) {
        int n = 0;
        for (const char c : text)
            n = n * 10 + (c - '0');
        return n;
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toInt();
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

int columnOf(const XML_Char* reference)
{
    if (!reference)
        return -1;
    int column = 0;
    const char* p = reference;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p)
        column = column * 26 + ((*p & ~0x20) - 'A' + 1);
    if (static_cast<unsigned char>(*p) >= 0x80) // a letter beyond ASCII, as unlikely as it is
        return columnOf(QString::fromUtf8(reference));
    return p == reference ? -1 : column - 1;
}

class SheetRows : public XmlEvents {
public:
    SheetRows(const QStringList& strings, const SheetLimits& limits) : strings_(strings), limits_(limits) {}

    bool start(std::string_view name, const XML_Char** attributes) override
    {
        if (name == "row")
            startRow(attribute(attributes, "r"));
        else if (name == "c")
            startCell(attributes);
        else if (inCell_ && name == "v")
            inValue_ = true;
        else if (inCell_ && name == "is")
            inRuns_ = true;
        else if (inRuns_)
            runs_.start(name);
        return true;
    }
    void end(std::string_view name) override
    {
        if (inCell_ && name == "v")
            inValue_ = false;
        else if (inCell_ && name == "is")
            inRuns_ = false;
        else if (inCell_ && name == "c")
            endCell();
        else if (inRuns_)
            runs_.end(name);
    }
    void text(std::string_view chars) override
    {
        if (inValue_) {
            value_ += chars;
            // The limit counts characters as Qt's strings do; never more of them than bytes.
            if (qint64(value_.size()) > limits_.cellChars &&
                QString::fromUtf8(value_.data(), qsizetype(value_.size())).size() > limits_.cellChars)
                throw ImportRefusal(QStringLiteral("工作表第 %1 行有一格长于 %2 个字符, 不像是一张货品表。")
                                        .arg(row_ + 1).arg(limits_.cellChars));
        } else if (inRuns_) {
            runs_.text(chars);
        }
    }
    QList<QStringList> rows()
    {
        while (!rows_.isEmpty() && rows_.last().join(QString()).trimmed().isEmpty())
            rows_.removeLast();
        return rows_;
    }

private:
    void startRow(const XML_Char* reference)
    {
        const int number = reference ? wholeNumber(reference) : 0;
        const int index = number > 0 ? number - 1 : int(rows_.size());
        if (index > limits_.rows)
            throw ImportRefusal(QStringLiteral("工作表超过 %1 行货品, 超过一次导入的上限。请分成几个文件导入。")
                                    .arg(limits_.rows));
        while (rows_.size() <= index)
            rows_.append(QStringList());
        row_ = index;
    }

    void startCell(const XML_Char** attributes)
    {
        if (rows_.isEmpty())
            rows_.append(QStringList());
        const XML_Char* type = attribute(attributes, "t");
        type_ = type ? type : "";
        column_ = columnOf(attribute(attributes, "r"));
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
        QString value;
        if (type_ == "s")
            value = strings_.value(wholeNumber(value_));
        else if (type_ == "b")
            value = value_ == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        else if (type_ == "inlineStr")
            value = runs_.take();
        else
            value = QString::fromUtf8(value_.data(), qsizetype(value_.size()));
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
    std::string type_;
    std::string value_;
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
    book.read(part, rows);
    SheetTable table;
    table.rows = rows.rows();
    if (table.rows.isEmpty())
        throw ImportRefusal(QStringLiteral("文件 %1 的第一张工作表是空的。").arg(shown(path)));
    return table;
}
