#pragma once

#include "Database.h"
#include "Failure.h"

#include <QByteArray>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

class QIODevice;

// A result read once, from its first record to its last: the names once, then each
// record until the record sink returns false.
using NamesSink = std::function<void(const QStringList&)>;
using RecordSink = std::function<bool(RowValues)>;
using RowReader = std::function<void(const NamesSink&, const RecordSink&)>;

// The records of a result already held; result must outlive the reader.
RowReader ResultRows(const ResultSet& result);
// The records of a statement, read from the engine as they come, never held all at once.
RowReader QueryRows(const Database& db, const QString& sql, const Params& params = {});

// Text as the export file holds it: GBK bytes, "&", "<" and ">" escaped, a ";" the text
// starts with as a reference (the "&nbsp" before it would take it in), and every character
// GBK cannot hold as a numeric character reference. NUL and bytes that are no UTF-8 become
// the replacement character, which shows that something was there; C1 controls are left
// out, since GBK has none and a reader takes their bytes or references for other
// characters (&#128; for the euro sign).
class GbkMarkup {
public:
    GbkMarkup();
    // The most bytes write() makes of so many bytes of UTF-8.
    static qsizetype room(qsizetype utf8Bytes) { return 8 * utf8Bytes; }
    // Writes utf8 marked up from w on; gives the end of what it wrote.
    char* write(char* w, QByteArrayView utf8);

private:
    char* writeOther(char* w, char32_t code);
    quint32 gbkOf(char16_t unit)
    {
        const quint32 entry = bmp_[unit];
        return entry != 0 ? entry : lookUp(unit);
    }
    quint32 lookUp(char16_t unit);

    // Per BMP code unit: 0 not looked up yet, notInGbk, or the byte count << 16 | bytes.
    std::vector<quint32> bmp_;
};

// Bytes on their way to a device, written out in large pieces. Throws FileError when the
// device refuses a write.
class ExportBuffer {
public:
    explicit ExportBuffer(QIODevice& out);
    // Where the next n bytes go; they count once end() is told where they stop.
    char* room(qsizetype n)
    {
        if (qsizetype(bytes_.size()) - used_ < n)
            makeRoom(n);
        return bytes_.data() + used_;
    }
    void end(char* at) { used_ = qsizetype(at - bytes_.data()); }
    void append(const char* text, qsizetype n)
    {
        char* w = room(n);
        std::memcpy(w, text, size_t(n));
        end(w + n);
    }
    qsizetype size() const { return used_; }
    void flush();

private:
    void makeRoom(qsizetype n);

    QIODevice& out_;
    std::vector<char> bytes_;
    qsizetype used_ = 0;
};

// Writes the export table, line by line, CR LF, into out. Throws FileError when out
// refuses a write.
class HtmlTableWriter {
public:
    explicit HtmlTableWriter(QIODevice& out);

    void begin(const QStringList& names);
    void record(RowValues values);
    void end();

private:
    template <size_t N> void put(const char (&text)[N]) { out_.append(text, N - 1); }
    void markup(QByteArrayView utf8);
    void value(const RowValue& v);
    void number(double v);
    void integer(qint64 v);
    void date(qint64 julianDay);

    ExportBuffer out_;
    GbkMarkup markup_;
    QByteArray decimalPoint_;
    qint64 lastDay_ = std::numeric_limits<qint64>::min();
    QByteArray lastDate_;
};

enum class HtmlOutcome { Written, NoRecords, Cancelled };

// Writes the records of rows as the export table into path. The file is written beside
// path under another name and takes path's place only when complete, so an empty result,
// a cancel or a failure leaves an existing file as it was. keepGoing is asked after each
// record with the count so far; false cancels. Throws FileError, or DbError from rows.
HtmlOutcome WriteHtmlFile(const QString& path, const RowReader& rows,
                          const std::function<bool(qint64)>& keepGoing = {});
