#pragma once

#include "Database.h"
#include "Failure.h"

#include <QByteArray>
#include <QStringView>
#include <functional>
#include <limits>
#include <vector>

class QIODevice;

// A result read once, from its first record to its last: the names once, then each
// record until the record sink returns false.
using NamesSink = std::function<void(const QStringList&)>;
using RecordSink = std::function<bool(const QVariantList&)>;
using RowReader = std::function<void(const NamesSink&, const RecordSink&)>;

// The records of a result already held; result must outlive the reader.
RowReader ResultRows(const ResultSet& result);
// The records of a statement, read from the engine as they come, never held all at once.
RowReader QueryRows(const Database& db, const QString& sql, const Params& params = {});

// Text as the export file holds it: GBK bytes, "&", "<" and ">" escaped, and every
// character GBK cannot hold written as a numeric character reference.
class GbkMarkup {
public:
    GbkMarkup();
    void append(QByteArray& out, QStringView text);

private:
    void appendOther(QByteArray& out, char32_t code);
    quint32 lookUp(char16_t unit);

    // Per BMP code unit: 0 not looked up yet, notInGbk, or the byte count << 16 | bytes.
    std::vector<quint32> bmp_;
};

// Writes the export table, line by line, CR LF, into out. Throws FileError when out
// refuses a write.
class HtmlTableWriter {
public:
    explicit HtmlTableWriter(QIODevice& out);

    void begin(const QStringList& names);
    void record(const QVariantList& values);
    void end();

private:
    void line(const char* text);
    void endLine();
    void value(const QVariant& v);
    void number(double v);
    void integer(qint64 v);
    void flush();

    QIODevice& out_;
    QByteArray buf_;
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
