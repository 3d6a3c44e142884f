#pragma once

#include "Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// An Excel workbook written row by row in flat memory (libxlsxwriter's constant-memory
// mode): numbers as numbers, days as dates, the names in a bold header row with a filter
// and frozen under it, each column as wide as its header and first records. A list longer
// than a sheet goes on in the next sheet, under the header again. Throws FileError.
class XlsxSheetWriter {
public:
    // The workbook goes to path; libxlsxwriter's own temporary files to folder, so that a
    // large list fills the disk it goes to, not the system's memory-backed /tmp.
    XlsxSheetWriter(const QString& path, const QString& folder);
    ~XlsxSheetWriter();
    XlsxSheetWriter(const XlsxSheetWriter&) = delete;
    XlsxSheetWriter& operator=(const XlsxSheetWriter&) = delete;

    void begin(const QStringList& names);
    void record(RowValues values);
    // Writes what is still held and closes the workbook: only then is the file complete.
    void end();
    // Texts cut to the 32,767 characters a cell holds.
    qint64 cutTexts() const { return cutTexts_; }

private:
    struct Held {
        RowValue::Type type;
        qint64 integer;
        double real;
        QByteArray bytes;
    };
    void check(int error) const;
    void sizeAndStart();
    void startSheet();
    void endSheet();
    void writeRow(RowValues values);
    void writeCell(unsigned short column, const RowValue& v);
    void writeText(unsigned short column, QByteArrayView utf8);

    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* day_ = nullptr;
    QString path_;
    QByteArray folder_;
    std::vector<QByteArray> names_;
    std::vector<double> widths_;
    std::vector<Held> held_; // the first records, until the widths are known
    std::vector<RowValue> heldRow_;
    bool started_ = false;
    unsigned row_ = 0;
    int sheets_ = 0;
    qint64 cutTexts_ = 0;
    QByteArray scratch_;
    QByteArray cell_;
};
