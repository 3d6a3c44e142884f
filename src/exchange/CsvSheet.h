#pragma once

#include "HtmlTable.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

// A CSV file as Excel and WPS read it: UTF-8 behind a byte-order mark (without it they
// take the file for the system's code page and the Chinese comes out garbled), fields
// quoted as RFC 4180 asks, lines ended by CR LF. Numbers in the form the grid shows with a
// "." for the point, days as YYYY-MM-DD. A text a spreadsheet would run as a formula (=,
// +, - or @ first) gets a "'" before it, which keeps it text. Throws FileError.
class CsvSheetWriter {
public:
    explicit CsvSheetWriter(QIODevice& out);

    void begin(const QStringList& names);
    void record(RowValues values);
    void end();

private:
    void field(const RowValue& v);
    void text(QByteArrayView utf8);

    ExportBuffer out_;
    QByteArray scratch_;
    bool first_ = true;
};

// One cell of a copy to the clipboard or a CSV line: quoted where it holds the separator,
// a quote or a line end; a formula-looking text kept text as above.
QByteArray CsvField(QByteArrayView utf8, char separator);

// A cell of a copy: its text as the grid shows it, and whether it is a number, which a
// spreadsheet must take as one (its minus sign is no formula).
struct CopiedCell {
    QString text;
    bool number = false;
};

// Rows of cells as tab-separated text, as spreadsheets paste it: one line per row.
QString TabSeparated(const QList<QList<CopiedCell>>& rows);
