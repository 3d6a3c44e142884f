#pragma once

#include "Failure.h"

#include <QList>
#include <QString>
#include <QStringList>

// A file the import does not read, and why, for the operator.
class ImportRefusal : public Failure {
public:
    using Failure::Failure;
};

enum class TextEncoding { Detect, Utf8, Gbk };

// A table read from a spreadsheet file: the first row holds the column titles.
struct SheetTable {
    QList<QStringList> rows;
    QString encoding; // for a CSV file, the one it was read in
};

// What a goods table may hold; beyond, the file is refused before it costs more time or
// memory. A shop's catalogue stays far below.
struct SheetLimits {
    qint64 fileBytes = qint64(64) << 20;
    int rows = 200000; // below the titles
    int columns = 256;
    qint64 cellChars = 1 << 20;
    qint64 unzippedBytes = qint64(256) << 20; // all parts of an .xlsx together
};

// A CSV file in UTF-8 (with or without a byte-order mark) or GBK: detected (UTF-8 when
// the whole file is valid UTF-8) or as chosen. Fields separated by commas (tabs when the
// first line has tabs and no comma), quoted as RFC 4180 has it. A "'" our export put
// before a formula-looking text is taken off again. Throws ImportRefusal.
SheetTable ReadCsvFile(const QString& path, TextEncoding encoding, const SheetLimits& limits = {});
// The first sheet of an .xlsx workbook: texts and numbers as the cells hold them. A
// workbook with a document type (external entities) is refused, and so is one whose parts
// unzip to more than the limit. Throws ImportRefusal.
SheetTable ReadXlsxFile(const QString& path, const SheetLimits& limits = {});
// By the file's name: .xlsx as a workbook, anything else as CSV.
SheetTable ReadSheetFile(const QString& path, TextEncoding encoding, const SheetLimits& limits = {});
