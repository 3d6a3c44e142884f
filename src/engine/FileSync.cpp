/*
 * Flushes data with the system's own calls, where Qt's flush would stop at the system's cache, and
 * asks about write permission.
 */
#include "FileSync.h"

#include <QFile>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

bool SyncFile(const QString& path)
{
    QFile file(path);
    // _commit needs a descriptor open for writing; ReadWrite also creates a file that was missing.
    if (!file.open(QIODevice::ReadWrite))
        return false;
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

bool SyncFolder(const QString& folder)
{
#ifdef _WIN32
    Q_UNUSED(folder);
    return true;
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#endif
}

bool MayWrite(const QString& path, bool isFolder)
{
#ifdef _WIN32
    return isFolder || _waccess(reinterpret_cast<const wchar_t*>(path.utf16()), 2) == 0;
#else
    Q_UNUSED(isFolder);
    // AT_EACCESS judges by the effective user, where plain access() uses the real one.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
#endif
}
