/*
 * Streams records from a RowReader into a CSV or .xlsx file, leaving path alone until the new file
 * is complete. WriteSheetFile picks the format; both forms feed their sheet writer through
 * readInto, finish it with end() and only then move the result to path. A cancel returns an
 * outcome with written false, and a FileError from the writer is thrown again with the path in
 * front.
 */
#include "SheetFiles.h"

#include "CsvSheet.h"
#include "FileSync.h"
#include "XlsxSheet.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

FileError failureAt(const QString& path, const QString& text)
{
    return FileError(QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), text));
}

// Reads rows into writer; false when keepGoing cancelled.
template <class Writer>
bool readInto(Writer& writer, const RowReader& rows, const std::function<bool(qint64)>& keepGoing, qint64& records)
{
    bool cancelled = false;
    // A record is written and counted before keepGoing is asked, so a cancel at the third leaves
    // records at 3. An empty keepGoing never cancels.
    rows([&](const QStringList& names) { writer.begin(names); },
         [&](RowValues values) {
             writer.record(values);
             ++records;
             cancelled = keepGoing && !keepGoing(records);
             return !cancelled;
         });
    return !cancelled;
}

SheetOutcome writeCsv(const QString& path, const RowReader& rows, const std::function<bool(qint64)>& keepGoing)
{
    QSaveFile file(path);
    // With the fallback on, a folder that takes no temporary file would have path itself
    // overwritten, and a cancel could not bring the old file back.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw failureAt(path, file.errorString());
    SheetOutcome outcome;
    try {
        CsvSheetWriter writer(file);
        if (!readInto(writer, rows, keepGoing, outcome.records))
            return {}; // leaving without commit() drops the unfinished file
        writer.end();
    } catch (const FileError& e) {
        throw failureAt(path, e.text());
    }
    if (!file.commit())
        throw failureAt(path, file.errorString());
    outcome.written = true;
    return outcome;
}

// libxlsxwriter writes the workbook under a name of its own beside path, which takes
// path's place once it is complete and on disk.
SheetOutcome writeXlsx(const QString& path, const RowReader& rows, const std::function<bool(qint64)>& keepGoing)
{
    const QFileInfo target(path);
    // Being in the same folder keeps the later rename within one file system. Until
    // setAutoRemove(false), an early return or a throw deletes this file.
    QTemporaryFile beside(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".kestrova-XXXXXX.tmp")));
    if (!beside.open())
        throw failureAt(path, beside.errorString());
    beside.close();
    SheetOutcome outcome;
    try {
        XlsxSheetWriter writer(beside.fileName(), target.absolutePath());
        if (!readInto(writer, rows, keepGoing, outcome.records))
            return {};
        writer.end();
        outcome.cutTexts = writer.cutTexts();
    } catch (const FileError& e) {
        throw failureAt(path, e.text());
    }
    // Synced before the rename, or a power cut could leave path naming a file whose contents never
    // reached the disk.
    if (!SyncFile(beside.fileName()))
        throw failureAt(path, QString::fromLocal8Bit(std::strerror(errno)));
    std::error_code error;
    // This rename replaces an existing file, which QFile::rename refuses to do.
    std::filesystem::rename(beside.fileName().toStdU16String(), path.toStdU16String(), error);
    if (error)
        throw failureAt(path, QString::fromLocal8Bit(error.message()));
    beside.setAutoRemove(false);
    SyncFolder(target.absolutePath());
    outcome.written = true;
    return outcome;
}

} // namespace

SheetOutcome WriteSheetFile(const QString& path, SheetFormat format, const RowReader& rows,
                            const std::function<bool(qint64)>& keepGoing)
{
    return format == SheetFormat::Xlsx ? writeXlsx(path, rows, keepGoing) : writeCsv(path, rows, keepGoing);
}
