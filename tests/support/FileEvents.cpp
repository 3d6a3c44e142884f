/*
 * Puts its own fsync, rename and renameat2 ahead of the C library's, so calls from the test
 * process that bind to these names land here, are noted and go on to the real function. Notes are
 * kept only between start() and stop(), in one list guarded by a mutex; everyRenameSynced() then
 * works on the list stop() returned.
 */
#include "FileEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#define KESTROVA_FILE_EVENTS 1
#endif

namespace {

QMutex mutex;
bool recording = false;
QStringList events;

void record(const QString& event)
{
    QMutexLocker lock(&mutex);
    if (recording)
        events << event;
}

QString absolute(const char* path)
{
    return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
}

// A folder as the recording names it: its canonical path ending in "/".
QString folderName(const QString& path)
{
    // Links are resolved because the paths fsync logs come from /proc, which gives the real
    // location; an unresolved folder name would not match them.
    return QFileInfo(path).canonicalFilePath() + u'/';
}

} // namespace

#ifdef KESTROVA_FILE_EVENTS
template <class Fn>
Fn next(const char* name)
{
    // RTLD_NEXT skips this definition; calling the function by name would recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

extern "C" int fsync(int fd)
{
    static const auto real = next<int (*)(int)>("fsync");
    char path[4096];
    // readlink adds no terminating zero, so one byte is held back for it.
    const ssize_t n = readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path, sizeof path - 1);
    struct stat st {};
    if (n > 0 && fstat(fd, &st) == 0) {
        path[n] = '\0';
        record(QStringLiteral("sync\t") + QString::fromLocal8Bit(path) + (S_ISDIR(st.st_mode) ? QStringLiteral("/") : QString()));
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int rc = real(from, to);
    if (rc == 0)
        record(QStringLiteral("rename\t%1\t%2").arg(absolute(from), absolute(to)));
    return rc;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int rc = real(fromDir, from, toDir, to, flags);
    if (rc == 0)
        record(QStringLiteral("rename\t%1\t%2").arg(absolute(from), absolute(to)));
    return rc;
}
#endif

namespace FileEvents {

bool available()
{
#ifdef KESTROVA_FILE_EVENTS
    return true;
#else
    return false;
#endif
}

void start()
{
    QMutexLocker lock(&mutex);
    events.clear();
    recording = true;
}

QStringList stop()
{
    QMutexLocker lock(&mutex);
    recording = false;
    return events;
}

bool everyRenameSynced(const QStringList& log, QString* unsynced)
{
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (!log[i].startsWith(QStringLiteral("rename\t")))
            continue;
        const QString to = log[i].section(u'\t', 2);
        const QString sync = QStringLiteral("sync\t") + folderName(QFileInfo(to).absolutePath());
        // Only later entries count, and one sync can cover several renames before it: "rename /d/a
        // /d/b" (tab-separated) needs "sync /d/" after it.
        if (!log.mid(i + 1).contains(sync)) {
            *unsynced = log[i];
            return false;
        }
    }
    return true;
}

} // namespace FileEvents
