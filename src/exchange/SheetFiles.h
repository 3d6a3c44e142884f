#pragma once

#include "HtmlTable.h"

#include <QString>
#include <functional>

// The spreadsheet forms a list is written in.
enum class SheetFormat { Xlsx, Csv };

struct SheetOutcome {
    bool written = false; // false: cancelled, nothing written
    qint64 records = 0;
    qint64 cutTexts = 0; // texts longer than a spreadsheet cell holds, cut to fit
};

// Writes the records of rows into path in format: a header row of the names, then one row
// per record. The file is written beside path and takes its place only when complete, so
// a cancel or a failure leaves an existing file as it was. keepGoing is asked after each
// record with the count so far; false cancels. Throws FileError, or DbError from rows.
SheetOutcome WriteSheetFile(const QString& path, SheetFormat format, const RowReader& rows,
                            const std::function<bool(qint64)>& keepGoing = {});
