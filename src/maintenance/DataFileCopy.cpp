#include "DataFileCopy.h"

#include "Database.h"
#include "DbError.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr qint64 chunkBytes = qint64(1) << 20;

const QStringList programTables = {
    QStringLiteral("admin"),  QStringLiteral("leibie"),       QStringLiteral("danwei"),    QStringLiteral("pinpai"),
    QStringLiteral("Huopin"), QStringLiteral("xiaoshoujilu"), QStringLiteral("jinhuojilu"),
};

[[noreturn]] void fileFailure(const QString& what, const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1 %2\n%3").arg(what, QDir::toNativeSeparators(path), reason));
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

bool syncToDisk(QFile& file)
{
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// A temporary file in the folder of path, removed again unless it was renamed into place.
void openBeside(QTemporaryFile& temp, const QString& path)
{
    const QFileInfo info(path);
    temp.setFileTemplate(QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
    if (!temp.open())
        fileFailure(QStringLiteral("无法在此文件夹中写入文件:"), info.absolutePath(), temp.errorString());
}

// The system's reason for a failed write (a full disk, a file too large): Qt's buffered
// write loses it and says only "unknown error".
[[noreturn]] void writeFailure(const QFile& file)
{
    const int error = errno;
    const QString reason = error ? QString::fromLocal8Bit(std::generic_category().message(error)) : file.errorString();
    fileFailure(QStringLiteral("无法写入文件"), file.fileName(), reason);
}

// Copies source into temp and puts it on disk; temp is closed afterwards.
void copyInto(const QString& source, QTemporaryFile& temp)
{
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("无法读取文件"), source, from.errorString());
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(buffer.data(), chunkBytes);
        if (n < 0)
            fileFailure(QStringLiteral("无法读取文件"), source, from.errorString());
        if (n == 0)
            break;
        errno = 0;
        if (temp.write(buffer.constData(), n) != n)
            writeFailure(temp);
    }
    errno = 0;
    if (!temp.flush() || !syncToDisk(temp))
        writeFailure(temp);
    temp.close();
}

// Renames temp over target in one step; target is untouched when it fails.
void moveInto(QTemporaryFile& temp, const QString& target)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(temp.fileName()), fsPath(target), ec);
    if (ec)
        fileFailure(QStringLiteral("无法写入文件"), target, QString::fromLocal8Bit(ec.message()));
    temp.setAutoRemove(false);
}

void copyOver(const QString& source, const QString& target)
{
    QTemporaryFile temp;
    openBeside(temp, target);
    copyInto(source, temp);
    moveInto(temp, target);
}

// Keeps the data file under the kept name. A second name for the same file costs nothing
// where the file system allows it; elsewhere it is a copy.
void keepPrevious(const QString& dataFile)
{
    const QString kept = KeptDataFilePath(dataFile);
    QTemporaryFile link;
    openBeside(link, kept); // a free name beside the kept file
    link.close();
    std::error_code ec;
    std::filesystem::remove(fsPath(link.fileName()), ec);
    std::filesystem::create_hard_link(fsPath(dataFile), fsPath(link.fileName()), ec);
    if (ec)
        copyOver(dataFile, kept);
    else
        moveInto(link, kept);
}

bool sameFile(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QString tableProblem(const Database& db)
{
    const int version = db.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt();
    if (version > SchemaVersion)
        return QStringLiteral("它由较新版本的 Kestrova 写成 (数据结构版本 %1)。").arg(version);
    const ResultSet tables = db.query(QStringLiteral("select name from sqlite_master where type = 'table'"));
    QStringList present;
    for (int r = 0; r < tables.recordCount(); ++r)
        present << tables.value(r, 0).toString();
    for (const QString& table : programTables)
        if (version < 1 || !present.contains(table, Qt::CaseInsensitive))
            return QStringLiteral("其中没有本系统的数据表。");
    return {};
}

// The full check looks every index entry up in its table; with the engine's small default
// cache each lookup decrypts its pages again, so the check gets room for the whole file.
void cacheWholeFile(Database& db, const QString& file)
{
    constexpr qint64 maxKiB = 256 * 1024;
    const qint64 kib = std::min(QFileInfo(file).size() / 1024 + 1, maxKiB);
    db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kib));
}

QString checkProblem(const Database& db, DataFileCheck check)
{
    const QString sql = check == DataFileCheck::Quick ? QStringLiteral("PRAGMA quick_check") : QStringLiteral("PRAGMA integrity_check");
    QString first;
    try {
        const ResultSet verdict = db.query(sql);
        first = verdict.isEmpty() ? QString() : verdict.value(0, 0).toString();
    } catch (const DbError& e) {
        // The file opened with the key, so a check that cannot finish met a damaged file,
        // whatever the engine calls it (a cut-off page is "SQL logic error" on some).
        return QStringLiteral("文件已损坏: %1").arg(e.text());
    }
    if (first == QStringLiteral("ok"))
        return {};
    return QStringLiteral("文件已损坏: %1").arg(first);
}

// Puts the previous data file back after a failed restore and opens it again.
[[noreturn]] void putBack(const QString& dataFile, const Reconnect& connection, const DbError& why)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(KeptDataFilePath(dataFile)), fsPath(dataFile), ec);
    connection.reopen();
    throw DbError(QStringLiteral("恢复后的数据文件无法打开, 已放回恢复前的数据。\n%1").arg(why.text()));
}

} // namespace

QString KeptDataFilePath(const QString& dataFile)
{
    return QDir(QFileInfo(dataFile).absolutePath()).filePath(QStringLiteral("config-before-restore.baf"));
}

QString DataFileProblem(const QString& file, const QString& key, DataFileCheck check)
{
    try {
        Database db = Database::open(file, key);
        if (check == DataFileCheck::Full)
            cacheWholeFile(db, file);
        if (QString problem = checkProblem(db, check); !problem.isEmpty())
            return problem;
        return tableProblem(db);
    } catch (const DbError& e) {
        if (e.isNotADatabase())
            return QStringLiteral("它不能用本安装的密码打开: 它不是数据文件, 已经损坏, 来自另一套安装, "
                                  "或者由较新版本的数据库引擎写成。");
        if (e.isCorrupt())
            return QStringLiteral("文件已损坏: %1").arg(e.text());
        return e.text();
    }
}

void BackUpDataFile(const Database& db, const QString& dataFile, const QString& key, const QString& target)
{
    if (db.inTransaction())
        throw DbError(QStringLiteral("数据正在写入, 没有备份。请稍后再试。"));
    if (sameFile(target, dataFile))
        throw DbError(QStringLiteral("不能备份到数据文件本身, 请另选文件名。"));
    QTemporaryFile temp;
    openBeside(temp, target);
    copyInto(dataFile, temp);
    if (const QString problem = DataFileProblem(temp.fileName(), key, DataFileCheck::Quick); !problem.isEmpty())
        throw DbError(QStringLiteral("备份副本检查未通过, 没有写入 %1。\n%2").arg(QDir::toNativeSeparators(target), problem));
    moveInto(temp, target);
}

RestoreResult RestoreDataFile(const QString& source, const QString& dataFile, const QString& key,
                              const Reconnect& connection)
{
    // The copy that goes in is the one checked; the chosen file itself is never opened by
    // the engine, which could otherwise roll a stray journal into it.
    QTemporaryFile staged;
    openBeside(staged, dataFile);
    copyInto(source, staged);
    if (QString problem = DataFileProblem(staged.fileName(), key, DataFileCheck::Full); !problem.isEmpty())
        return {false, problem};
    connection.close();
    try {
        keepPrevious(dataFile);
        moveInto(staged, dataFile);
    } catch (const FileError& e) {
        connection.reopen(); // the data file is as it was
        throw FileError(QStringLiteral("数据恢复没有完成, 原有数据没有改动。\n%1").arg(e.text()));
    }
    try {
        connection.reopen();
    } catch (const DbError& e) {
        putBack(dataFile, connection, e);
    }
    return {true, {}};
}
