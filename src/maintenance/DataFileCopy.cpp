#include "DataFileCopy.h"

#include "Catalogue.h"
#include "Connection.h"
#include "Database.h"
#include "DbError.h"
#include "FileSync.h"
#include "Refusal.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <cstdio>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 chunkBytes = qint64(1) << 20;

// Temporary copies are named NAME.kestrova-XXXXXX.tmp beside the file they become, so that
// what a killed copy left behind is recognised as ours and nothing else ever is.
const QString stagingMark = QStringLiteral(".kestrova-XXXXXX.tmp");
const QString stagingPattern = QStringLiteral("*.kestrova-??????.tmp");
const QString stagingFolderPattern = QStringLiteral(".kestrova-??????");

[[noreturn]] void fileFailure(const QString& what, const QString& path, const QString& reason)
{
    throw FileError(QStringLiteral("%1 %2\n%3").arg(what, QDir::toNativeSeparators(path), reason));
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::generic_category().message(errno));
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

bool syncToDisk(QFile& file)
{
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// A rename is on disk only once its folder is.
void syncFolderOf(const QString& path)
{
    if (!SyncFolder(folderOf(path)))
        fileFailure(QStringLiteral("无法写入文件夹"), folderOf(path), systemReason());
}

#ifndef _WIN32
// An exclusive lock on the file at path for as long as the handle is open; -1 when another
// program holds it (or the file is gone). flock, not fcntl: it belongs to this handle
// alone, so the engine opening and closing the same file leaves it in place.
int lockFile(const QString& path, bool wait)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

// Renames from to to unless a file already has that name: false then, and nothing moved.
bool renameNoReplace(const QString& from, const QString& to)
{
#ifdef _WIN32
    // Windows' own rename never replaces.
    if (::_wrename(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16())) == 0)
        return true;
    if (errno == EEXIST || errno == EACCES)
        if (QFileInfo::exists(to))
            return false;
    fileFailure(QStringLiteral("无法写入文件"), to, systemReason());
#else
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        fileFailure(QStringLiteral("无法写入文件"), to, systemReason());
#endif
    // A file system without that rename: a second name fails where one exists, and where
    // there are no second names (FAT on a USB stick) the name is looked at just before.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (QFileInfo::exists(to))
        return false;
    if (::rename(f.constData(), t.constData()) != 0)
        fileFailure(QStringLiteral("无法写入文件"), to, systemReason());
    return true;
#endif
}

// A temporary file of our naming beside path, marked in use while it lives, and removed
// again unless it was moved into place.
class Staging {
public:
    explicit Staging(const QString& path)
    {
        const QFileInfo info(path);
        temp_.setFileTemplate(QDir(info.absolutePath()).filePath(info.fileName() + stagingMark));
        if (!temp_.open())
            fileFailure(QStringLiteral("无法在此文件夹中写入文件:"), info.absolutePath(), temp_.errorString());
#ifndef _WIN32
        held_ = lockFile(temp_.fileName(), true);
#endif
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging()
    {
        if (!moved_)
            temp_.remove();
#ifndef _WIN32
        if (held_ >= 0)
            ::close(held_);
#endif
    }

    QTemporaryFile& file() { return temp_; }
    QString fileName() const { return temp_.fileName(); }

    // Renames the copy over target in one step; target is untouched when it fails. The
    // rename is on disk once the caller has synced the folder.
    void renameTo(const QString& target)
    {
        temp_.close();
        std::error_code ec;
        std::filesystem::rename(fsPath(temp_.fileName()), fsPath(target), ec);
        if (ec)
            fileFailure(QStringLiteral("无法写入文件"), target, QString::fromLocal8Bit(ec.message()));
        moved_ = true;
        temp_.setAutoRemove(false);
    }
    void moveTo(const QString& target)
    {
        renameTo(target);
        syncFolderOf(target);
    }
    // Moves the copy to its name as way asks; gives the name taken.
    QString placeAs(const QString& target, const BackupWay& way)
    {
        if (!way.freshName) {
            moveTo(target);
            return target;
        }
        temp_.close();
        const QString name = placeUnderFreshName(temp_.fileName(), target, way);
        moved_ = true;
        temp_.setAutoRemove(false);
        return name;
    }
    static QString placeUnderFreshName(const QString& made, const QString& target, const BackupWay& way)
    {
        constexpr int tries = 100;
        for (int i = 0; i < tries; ++i) {
            const QString name = i == 0 ? target : way.freshName(i);
            if (renameNoReplace(made, name)) {
                syncFolderOf(name);
                return name;
            }
        }
        fileFailure(QStringLiteral("无法写入文件"), target, QStringLiteral("这个名字和之后的 %1 个名字都已有文件。").arg(tries - 1));
    }

private:
    QTemporaryFile temp_;
    int held_ = -1;
    bool moved_ = false;
};

// Removes the staging file or folder at path, and the files that go with it, unless a
// running program holds it.
void removeUnheld(const QString& path, bool isFolder, const QStringList& companions = {})
{
    const auto remove = [&] {
        for (const QString& companion : companions)
            QFile::remove(companion);
        isFolder ? void(QDir(path).removeRecursively()) : void(QFile::remove(path));
    };
#ifdef _WIN32
    // Windows refuses to remove a file that is open; a day's age spares one just closed.
    if (QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
        remove();
#else
    const int held = lockFile(path, false);
    if (held < 0)
        return;
    remove();
    ::close(held);
#endif
}

// Removes what copies killed before they were moved into place left in folder: files of our
// naming that no running program holds, and in the data folder also those of the naming
// earlier versions used. A file that cannot be removed is left for the next time.
void removeStaleCopies(const QString& folder, const QStringList& earlierNames = {})
{
    QStringList patterns{stagingPattern};
    for (const QString& name : earlierNames)
        patterns << name + QStringLiteral(".??????.tmp");
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System))
        removeUnheld(dir.filePath(name), false);
    for (const QString& name : dir.entryList({stagingFolderPattern}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        removeUnheld(dir.filePath(name), true);
}

// The system's reason for a failed write (a full disk, a file too large): Qt's buffered
// write loses it and says only "unknown error".
[[noreturn]] void writeFailure(const QFile& file)
{
    const int error = errno;
    const QString reason = error ? QString::fromLocal8Bit(std::generic_category().message(error)) : file.errorString();
    fileFailure(QStringLiteral("无法写入文件"), file.fileName(), reason);
}

void writePiece(QTemporaryFile& temp, const char* data, qint64 n)
{
    errno = 0;
    if (temp.write(data, n) != n)
        writeFailure(temp);
}

void flushStaging(QTemporaryFile& temp)
{
    errno = 0;
    if (!temp.flush())
        writeFailure(temp);
}

// Copies exactly bytes of from (read from the file named name) into the staging file; they
// are on disk once putOnDisk has run. The check reads them back from the system's cache.
void copyInto(QFile& from, const QString& name, Staging& staging, qint64 bytes, const Tick& tick = {})
{
    QTemporaryFile& temp = staging.file();
    QByteArray buffer(chunkBytes, Qt::Uninitialized);
    for (qint64 left = bytes; left > 0;) {
        const qint64 n = from.read(buffer.data(), std::min(chunkBytes, left));
        if (n < 0)
            fileFailure(QStringLiteral("无法读取文件"), name, from.errorString());
        if (n == 0)
            fileFailure(QStringLiteral("无法读取文件"), name, QStringLiteral("文件在复制时变短了。"));
        writePiece(temp, buffer.constData(), n);
        left -= n;
        if (tick)
            tick();
    }
    flushStaging(temp);
}

// Copies the data file db has open, as it lies on disk, into the staging file.
void copyFromEngine(const Database& db, Staging& staging)
{
    QTemporaryFile& temp = staging.file();
    db.dataFile().readFileBytes([&](const char* data, qint64 n) { writePiece(temp, data, n); });
    flushStaging(temp);
}

// Puts the staging file on disk and closes it. (Checking the copy while it goes to disk was
// tried: the check then ran half as fast again, slower in all than one after the other.)
void putOnDisk(Staging& staging)
{
    QTemporaryFile& temp = staging.file();
    errno = 0;
    if (!syncToDisk(temp))
        writeFailure(temp);
    temp.close();
}

void openForReading(QFile& file, const QString& path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        fileFailure(QStringLiteral("无法读取文件"), path, file.errorString());
}

void copyOver(const QString& source, const QString& target)
{
    Staging staging(target);
    QFile from;
    openForReading(from, source);
    copyInto(from, source, staging, from.size());
    putOnDisk(staging);
    staging.moveTo(target);
}

// Keeps the data file under the kept name. A second name for the same file costs nothing
// where the file system allows it; elsewhere it is a copy.
void keepPrevious(const QString& dataFile)
{
    const QString kept = KeptDataFilePath(dataFile);
    QString link;
    {
        Staging name(kept); // a free name beside the kept file
        link = name.fileName();
    }
    std::error_code ec;
    std::filesystem::create_hard_link(fsPath(dataFile), fsPath(link), ec);
    if (ec) {
        copyOver(dataFile, kept);
        return;
    }
    std::filesystem::rename(fsPath(link), fsPath(kept), ec);
    if (ec) {
        QFile::remove(link);
        fileFailure(QStringLiteral("无法写入文件"), kept, QString::fromLocal8Bit(ec.message()));
    }
    syncFolderOf(kept);
}

bool sameFile(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

QString tableProblem(Connection& db)
{
    const int version = db.schemaVersion();
    if (version > SchemaVersion)
        return QStringLiteral("它由较新版本的 Kestrova 写成 (数据结构版本 %1)。").arg(version);
    for (const ShopTable& table : ShopTables())
        if (version < 1 || (table.since <= version && !db.holdsTable(table.name)))
            return QStringLiteral("其中没有本系统的数据表。");
    return {};
}

// A data file is its pages and nothing else: bytes beyond them (appended, a sparse tail)
// or a page cut short mean it is not the file it claims to be.
QString sizeProblem(DataFile& db, qint64 size)
{
    const DataFile::Pages p = db.pages();
    const qint64 pages = p.count;
    const qint64 pageSize = p.size;
    if (size == pages * pageSize)
        return {};
    return QStringLiteral("文件已损坏: 它有 %1 字节, 其中的 %2 个数据页 (每页 %3 字节) 却是 %4 字节。")
        .arg(size).arg(pages).arg(pageSize).arg(pages * pageSize);
}

// The full check looks every index entry up in its table; with the engine's small default
// cache each lookup decrypts its pages again, so the check gets room for the whole file.
void cacheWholeFile(DataFile& db, const QString& file)
{
    constexpr qint64 maxKiB = 256 * 1024;
    db.setCacheKiB(std::min(QFileInfo(file).size() / 1024 + 1, maxKiB));
}

QString checkProblem(DataFile& db, DataFileCheck check)
{
    QString first;
    try {
        first = db.checkFindings(check == DataFileCheck::Full);
    } catch (const DbError& e) {
        // The file opened with the key, so a check that cannot finish met a damaged file,
        // whatever the engine calls it (a cut-off page is "SQL logic error" on some).
        return QStringLiteral("文件已损坏: %1").arg(e.text());
    }
    if (first == QStringLiteral("ok"))
        return {};
    return QStringLiteral("文件已损坏: %1").arg(first);
}

// The engine's refusal of a file in the operator's words.
QString engineProblem(const DbError& e)
{
    if (e.isNotADatabase())
        return QStringLiteral("它不能用本安装的密码打开: 它不是数据文件, 已经损坏, 来自另一套安装, "
                              "或者由较新版本的数据库引擎写成。");
    if (e.isCorrupt())
        return QStringLiteral("文件已损坏: %1").arg(e.text());
    return e.text();
}

// Opens the chosen file for reading only when it is a regular file (links followed), and
// never waits on it: a FIFO or a device is refused, not read. What the file is, is asked of
// the opened handle, so it cannot be swapped for something else after the test.
QString openChosen(QFile& file, const QString& path)
{
    const QString notAFile = QStringLiteral("它不是一个普通文件。");
#ifdef _WIN32
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fsPath(path), ec))
        return notAFile;
    openForReading(file, path);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fileFailure(QStringLiteral("无法读取文件"), path, systemReason());
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notAFile;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fileFailure(QStringLiteral("无法读取文件"), path, file.errorString());
    }
#endif
    return {};
}

// The name under which the engine reads the file already open: on Linux the open handle
// itself, so that it reads what was tested, elsewhere its path.
QString engineName(const QFile& file, const QString& path)
{
#ifdef Q_OS_LINUX
    Q_UNUSED(path);
    return QStringLiteral("/proc/self/fd/%1").arg(file.handle());
#else
    Q_UNUSED(file);
    return path;
#endif
}

// Refuses a copy the data folder has no room for, before a byte of it is written.
void checkRoom(const QString& dataFile, qint64 bytes)
{
    std::error_code ec;
    const std::filesystem::space_info room = std::filesystem::space(fsPath(folderOf(dataFile)), ec);
    if (ec || room.available > std::uintmax_t(bytes))
        return;
    throw FileError(QStringLiteral("数据恢复没有完成, 原有数据没有改动。\n数据文件夹 %1 空间不足: 所选文件有 %2 字节, "
                                 "这里只剩 %3 字节可用。")
                      .arg(QDir::toNativeSeparators(folderOf(dataFile))).arg(bytes).arg(qint64(room.available)));
}

// Why the chosen file, as it lies there, is no data file: it does not open with key, or
// holds other than its own pages. Read by the engine unchanged.
QString chosenFileProblem(const QFile& file, const QString& path, const QString& key, qint64 size)
{
    try {
        const Database db = Database::openUnchanged(engineName(file, path), key);
        return sizeProblem(db.dataFile(), size);
    } catch (const DbError& e) {
        return engineProblem(e);
    }
}

// What is open once a restore's put-back failed: the restored file, when it opens now.
QString openAfterFailedPutBack(const Reconnect& connection)
{
    try {
        connection.reopen();
        return QStringLiteral("现在打开的是恢复后的数据。");
    } catch (const Failure& e) {
        return QStringLiteral("数据文件没有打开: %1").arg(e.text());
    }
}

// text about why, keeping what the engine's failure meant.
[[noreturn]] void failAbout(const QString& text, const Failure& why)
{
    if (const auto* engine = dynamic_cast<const DbError*>(&why))
        throw DbError(text, *engine);
    throw DbError(text);
}

// Puts the previous data file back after a failed restore and opens it again; says what
// really happened when it cannot be put back.
[[noreturn]] void putBack(const QString& dataFile, const Reconnect& connection, const Failure& why)
{
    const QString kept = KeptDataFilePath(dataFile);
    std::error_code ec;
    std::filesystem::rename(fsPath(kept), fsPath(dataFile), ec);
    if (ec) {
        const QString now = openAfterFailedPutBack(connection);
        failAbout(QStringLiteral("恢复后的数据文件无法打开, 恢复前的数据也没能放回原处 (%1), 请从 %2 找回它。%3\n%4")
                      .arg(QString::fromLocal8Bit(ec.message()), QDir::toNativeSeparators(kept), now, why.text()),
                  why);
    }
    const QString unsynced = SyncFolder(folderOf(dataFile)) ? QString()
                                                            : QStringLiteral(" (系统没有确认它已写入磁盘: %1)").arg(systemReason());
    connection.reopen();
    failAbout(QStringLiteral("恢复后的数据文件无法打开, 已放回恢复前的数据%1。\n%2").arg(unsynced, why.text()), why);
}

using Reached = std::function<void(const char*)>;

// The most memory a backup's moment may take: an eighth of the computer's, at most 1 GiB.
qint64 momentRoom()
{
    constexpr qint64 most = qint64(1) << 30;
    qint64 physical = 0;
#ifdef _WIN32
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (::GlobalMemoryStatusEx(&status))
        physical = qint64(status.ullTotalPhys);
#elif defined(_SC_PHYS_PAGES)
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageBytes = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageBytes > 0)
        physical = qint64(pages) * pageBytes;
#endif
    if (physical <= 0)
        return qint64(256) << 20;
    return std::min(most, physical / 8);
}

void writeInto(Staging& staging, const char* data, qint64 bytes)
{
    QTemporaryFile& temp = staging.file();
    for (qint64 done = 0; done < bytes;) {
        const qint64 n = std::min(chunkBytes, bytes - done);
        writePiece(temp, data + done, n);
        done += n;
    }
    flushStaging(temp);
}

// The moment read into memory under the lock: the other programs then wait for one read of
// the file out of the system's cache, and for no write at all. The memory is taken and
// touched before the lock. False, nothing done, when the file needs more than room.
bool copyMomentThroughMemory(const Database& db, Staging& staging, qint64 room, const Reached& reached)
{
    const qint64 size = db.dataFile().fileBytes();
    const qint64 grown = size + size / 32 + (qint64(1) << 20); // what a booking meanwhile may add
    if (grown > room)
        return false;
    std::vector<char> moment;
    try {
        moment.resize(size_t(grown));
    } catch (const std::bad_alloc&) {
        return false;
    }
    reached("locking the moment");
    {
        // Read through the engine's own handle: this program's other connections may be
        // booking meanwhile (the backup may run on a thread of its own), and closing any
        // other handle of the file would drop their locks (POSIX).
        const ReadTransaction oneMoment(db.dataFile()); // no other program commits during the read
        db.dataFile().readFileInto(moment);
    }
    reached("moment copied");
    writeInto(staging, moment.data(), qint64(moment.size()));
    return true;
}

// A moment too large for memory is copied beside the data file, where it goes as fast as
// the disk the data is on; the other programs wait for that copy only, not for the target's
// folder. Never put on disk: it lives for this backup alone, and a copy killed half-way is
// removed at the next start as any other.
void copyMomentThroughFile(const Database& db, const QString& dataFile, Staging& staging, const Reached& reached)
{
    Staging moment(dataFile);
    reached("locking the moment");
    {
        const ReadTransaction oneMoment(db.dataFile());
        copyFromEngine(db, moment);
    }
    reached("moment copied");
    QFile from;
    openForReading(from, moment.fileName());
    copyInto(from, moment.fileName(), staging, from.size());
}

} // namespace

QString KeptDataFilePath(const QString& dataFile)
{
    return QDir(folderOf(dataFile)).filePath(QStringLiteral("config-before-restore.baf"));
}

QString DataFileProblem(const QString& file, const QString& key, DataFileCheck check, const Tick& tick)
{
    try {
        const Database opened = Database::open(file, key);
        DataFile& db = opened.dataFile();
        const EngineTicks ticks(db, tick ? tick : [] {});
        if (QString problem = sizeProblem(db, QFileInfo(file).size()); !problem.isEmpty())
            return problem;
        if (check == DataFileCheck::Full)
            cacheWholeFile(db, file);
        if (QString problem = checkProblem(db, check); !problem.isEmpty())
            return problem;
        return tableProblem(db);
    } catch (const DbError& e) {
        return engineProblem(e);
    }
}

QString BackUpDataFile(Database& db, const QString& dataFile, const QString& key, const QString& target,
                       const BackupWay& way)
{
    if (db.inTransaction())
        throw Refusal(QStringLiteral("数据正在写入, 没有备份。请稍后再试。"));
    if (sameFile(target, dataFile))
        throw Refusal(QStringLiteral("不能备份到数据文件本身, 请另选文件名。"));
    const auto reached = [&](const char* step) {
        if (way.reached)
            way.reached(step);
    };
    removeStaleCopies(folderOf(target));
    Staging staging(target);
    const qint64 room = way.momentMemory >= 0 ? way.momentMemory : momentRoom();
    if (!copyMomentThroughMemory(db, staging, room, reached))
        copyMomentThroughFile(db, dataFile, staging, reached);
    putOnDisk(staging);
    reached("copy on disk");
    const QString problem = DataFileProblem(staging.fileName(), key, DataFileCheck::Quick);
    if (!problem.isEmpty())
        throw DbError(QStringLiteral("备份副本检查未通过, 没有写入 %1。\n%2").arg(QDir::toNativeSeparators(target), problem));
    reached("copy checked");
    const QString name = staging.placeAs(target, way);
    reached("renamed");
    return name;
}

QString PlaceBackup(const QString& made, const QString& target, const BackupWay& way)
{
    if (way.freshName)
        return Staging::placeUnderFreshName(made, target, way);
    std::error_code ec;
    std::filesystem::rename(fsPath(made), fsPath(target), ec);
    if (ec)
        fileFailure(QStringLiteral("无法写入文件"), target, QString::fromLocal8Bit(ec.message()));
    syncFolderOf(target);
    return target;
}

StagingFolderHold::StagingFolderHold(const QString& folder)
{
#ifndef _WIN32
    held_ = lockFile(folder, true);
#else
    Q_UNUSED(folder);
#endif
}

StagingFolderHold::~StagingFolderHold()
{
#ifndef _WIN32
    if (held_ >= 0)
        ::close(held_);
#endif
}

QString StagingFolderBeside(const QString& path)
{
    const QString folder = folderOf(path);
    removeStaleCopies(folder);
    return QDir(folder).filePath(QStringLiteral(".kestrova-XXXXXX"));
}

QString ConversionCopyPath(const QString& dataFile)
{
    return dataFile + QStringLiteral(".convert");
}

void RemoveStaleCopies(const QString& dataFile)
{
    removeStaleCopies(folderOf(dataFile), {QFileInfo(dataFile).fileName(), QFileInfo(KeptDataFilePath(dataFile)).fileName()});
    // A killed conversion leaves a second whole copy of the data, and the journal of its export.
    const QString converted = ConversionCopyPath(dataFile);
    const QString journal = converted + QStringLiteral("-journal");
    if (QFileInfo::exists(converted))
        removeUnheld(converted, false, {journal});
    else
        QFile::remove(journal);
}

namespace {

// Copies the chosen file source into staged, trusting nothing of it: see RestoreDataFile.
// The copy that goes in is the one checked in full; the chosen file itself is only ever
// read, never opened by the engine as a data file that could take a stray journal in.
QString stageChosen(const QString& source, const QString& key, const QString& roomOf, Staging& staged, const Tick& tick)
{
    QFile from;
    if (QString problem = openChosen(from, source); !problem.isEmpty())
        return problem;
    const qint64 size = from.size();
    checkRoom(roomOf, size);
    if (QString problem = chosenFileProblem(from, source, key, size); !problem.isEmpty())
        return problem;
    copyInto(from, source, staged, size, tick);
    from.close();
    putOnDisk(staged);
    return DataFileProblem(staged.fileName(), key, DataFileCheck::Full, tick);
}

} // namespace

QString CopyChosenFile(const QString& source, const QString& key, const QString& target, const Tick& tick)
{
    Staging staged(target);
    if (QString problem = stageChosen(source, key, target, staged, tick); !problem.isEmpty())
        return problem;
    staged.moveTo(target);
    return {};
}

RestoreResult RestoreDataFile(const QString& source, const QString& dataFile, const QString& key,
                              const Reconnect& connection, const Tick& tick)
{
    RemoveStaleCopies(dataFile);
    Staging staged(dataFile);
    if (QString problem = stageChosen(source, key, dataFile, staged, tick); !problem.isEmpty())
        return {false, problem};
    connection.close();
    try {
        keepPrevious(dataFile);
        staged.renameTo(dataFile);
    } catch (const FileError& e) {
        connection.reopen(); // the data file is as it was
        throw FileError(QStringLiteral("数据恢复没有完成, 原有数据没有改动。\n%1").arg(e.text()));
    }
    const bool onDisk = SyncFolder(folderOf(dataFile));
    const QString unsynced = onDisk ? QString() : systemReason();
    try {
        connection.reopen();
    } catch (const Failure& e) {
        putBack(dataFile, connection, e);
    }
    if (!onDisk)
        throw FileError(QStringLiteral("数据已经恢复, 但系统没有确认它已写入磁盘: %1").arg(unsynced));
    return {true, {}};
}
