// bench_backup: backup and restore of a large shop's data file beside two floors, a plain file
// copy and a copy put on disk (fsync), on the same file in the same run, once with 1 KiB pages
// and once with 4 KiB pages. The file is keyed with a raw key of 64 hex digits, as every
// installation is.
// Usage: bench_backup [ROWS [FOLDER [ROUNDS]]]
//        (default 1000000 sales rows in /tmp/kestrova-bench-backup, 7 rounds)
//
// Each round runs the floors and the program's operation one after the other in an order
// rotated from round to round, and takes the ratio within the round, so drift of the machine
// moves both sides alike. Figures are medians with the lowest and highest round. The checks
// are also timed alone on the engine's own connection: with the engine's default cache and
// with a cache the size of the file, and (Linux) with the file just written, still in the
// system's page cache, against the same file dropped from it; and the copy checked after it
// is on disk against the copy checked while it goes there.
#include "BenchSupport.h"
#include "sqlcipher/CipherForm.h"
#include "DataFileCopy.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString benchKey = QStringLiteral("6b657374726f76612062656e6368206b6579206f662033322062797465732121"); // 64 hex digits

double timedMs(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

void printMs(const char* what, const Samples& s)
{
    if (!s.empty())
        std::printf("  %-52s %9.1f ms   (%.1f – %.1f)\n", what, s.median(), s.low(), s.high());
}

void printRatio(const char* what, const Samples& s)
{
    if (!s.empty())
        std::printf("  %-52s %9.2f      (%.2f – %.2f)\n", what, s.median(), s.low(), s.high());
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Sales rows as a busy shop books them: a few hundred goods, dates over years.
void fillSales(Database& db, int rows)
{
    Transaction tx(db);
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, xXiaojia, xLirun) "
                "SELECT date('2015-01-01', '+' || (i % 3650) || ' days'), 'NZ' || printf('%04d', i % 400), "
                "'休闲衬衫 ' || (i % 400), '男装', 1 + i % 3, '件', 35.5, 59 + i % 20, 23.5 + i % 20 FROM n"),
            {rows});
    tx.commit();
}

// A shop's data file with the given page size, set before the first write.
void makeShop(const QString& dataFile, int rows, int pageSize)
{
    QFile::remove(dataFile);
    Database db = Database::create(dataFile, benchKey);
    db.exec(QStringLiteral("PRAGMA cipher_page_size = %1").arg(pageSize));
    CreateSchema(db);
    fillSales(db, rows);
}

void plainCopy(const QString& from, const QString& to)
{
    std::filesystem::copy_file(fsPath(from), fsPath(to), std::filesystem::copy_options::overwrite_existing);
}

void syncedCopy(const QString& from, const QString& to)
{
    plainCopy(from, to);
    QFile file(to);
    if (!file.open(QIODevice::ReadWrite) || !SyncOpenFile(file))
        throw DbError(QStringLiteral("cannot sync the plain copy"));
}

// Drops the file's pages from the system's cache, so the next read comes from the disk.
bool dropFromCache(const QString& path)
{
#if defined(__linux__)
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !SyncOpenFile(file))
        return false;
    return ::posix_fadvise(file.handle(), 0, 0, POSIX_FADV_DONTNEED) == 0;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// The engine alone: the file opened read-only with the raw key and its page size, cache_size
// as given (0: the engine's default), the check run to its end. Gives the check's first row.
QString engineCheck(const QString& file, int pageSize, const char* pragma, qint64 cacheKiB)
{
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const QByteArray key = "x'" + benchKey.toLatin1() + "'";
    check(db, sqlite3_key(db, key.constData(), int(key.size())), SQLITE_OK);
    ApplyCipherForm(db, CipherForm::Version3); // the 3.x format on either engine; the page size below
    QByteArray setup = "PRAGMA cipher_page_size = " + QByteArray::number(pageSize) + ";";
    if (cacheKiB > 0)
        setup += "PRAGMA cache_size = -" + QByteArray::number(cacheKiB) + ";";
    check(db, sqlite3_exec(db, setup.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    check(db, sqlite3_prepare_v2(db, pragma, -1, &st, nullptr), SQLITE_OK);
    QString first;
    while (sqlite3_step(st) == SQLITE_ROW)
        if (first.isEmpty())
            first = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (first != QStringLiteral("ok"))
        throw DbError(QStringLiteral("%1 of %2: %3").arg(QString::fromUtf8(pragma), file, first));
    return first;
}

// Runs the steps in an order rotated by round.
void rotated(int round, std::vector<std::function<void()>> steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
        steps[(size_t(round) + i) % steps.size()]();
}

// The copy put on disk and then checked, as the backup does, against the check run while the
// copy goes to disk: the engine alone, so both page sizes can be compared.
double checkedCopyMs(const QString& from, const QString& to, int pageSize, bool overlapped)
{
    return timedMs([&] {
        plainCopy(from, to);
        QFile file(to);
        if (!file.open(QIODevice::ReadWrite))
            throw DbError(QStringLiteral("cannot open the copy"));
        if (overlapped) {
            std::jthread syncing([&] { SyncOpenFile(file); });
            engineCheck(to, pageSize, "PRAGMA quick_check", 0);
        } else {
            SyncOpenFile(file);
            engineCheck(to, pageSize, "PRAGMA quick_check", 0);
        }
    });
}

struct Figures {
    Samples plain, synced, backUp, backUpToPlain, backUpToSynced, thenChecked, whileChecked, whileToThen;
    Samples quickDefault, quickSized, quickWarm, quickCold, checkShare;
    Samples restore, restoreToPlain, restoreToSynced, fullDefault, fullSized;
    QString unavailable; // why the program's own operations could not run on this file
};

void benchBackup(const QString& dataFile, const QString& folder, int pageSize, int rounds, Figures& f)
{
    const QString plain = QDir(folder).filePath(QStringLiteral("plain-copy.baf"));
    const QString backup = QDir(folder).filePath(QStringLiteral("backup.baf"));
    const qint64 fileKiB = QFileInfo(dataFile).size() / 1024 + 1;
    std::optional<Database> shared;
    try {
        shared = OpenDataFile(dataFile, benchKey);
    } catch (const DbError& e) {
        f.unavailable = e.text();
    }
    for (int r = 0; r < rounds; ++r) {
        double p = 0, s = 0, b = 0;
        rotated(r, {[&] { p = timedMs([&] { plainCopy(dataFile, plain); }); },
                    [&] { s = timedMs([&] { syncedCopy(dataFile, plain); }); },
                    [&] {
                        if (shared)
                            b = timedMs([&] { BackUpDataFile(*shared, dataFile, benchKey, backup); });
                        else
                            syncedCopy(dataFile, backup);
                    }});
        f.plain.add(p);
        f.synced.add(s);
        double then = 0, during = 0;
        rotated(r, {[&] { then = checkedCopyMs(dataFile, plain, pageSize, false); },
                    [&] { during = checkedCopyMs(dataFile, plain, pageSize, true); }});
        f.thenChecked.add(then);
        f.whileChecked.add(during);
        f.whileToThen.add(during / then);
        if (shared) {
            f.backUp.add(b);
            f.backUpToPlain.add(b / p);
            f.backUpToSynced.add(b / s);
        }
        // The checks alone, on the copy just written (still in the page cache).
        const double quickDefault = timedMs([&] { engineCheck(backup, pageSize, "PRAGMA quick_check", 0); });
        f.quickDefault.add(quickDefault);
        f.quickSized.add(timedMs([&] { engineCheck(backup, pageSize, "PRAGMA quick_check", fileKiB); }));
        if (shared)
            f.checkShare.add(quickDefault / b);
        syncedCopy(dataFile, backup);
        f.quickWarm.add(timedMs([&] { engineCheck(backup, pageSize, "PRAGMA quick_check", 0); }));
        if (dropFromCache(backup))
            f.quickCold.add(timedMs([&] { engineCheck(backup, pageSize, "PRAGMA quick_check", 0); }));
    }
    QFile::remove(plain);
    if (!shared)
        return;

    const Reconnect connection{[&] { shared.reset(); }, [&] { shared = OpenDataFile(dataFile, benchKey); }};
    for (int r = 0; r < rounds; ++r) {
        double p = 0, s = 0, t = 0;
        rotated(r, {[&] { p = timedMs([&] { plainCopy(backup, plain); }); },
                    [&] { s = timedMs([&] { syncedCopy(backup, plain); }); },
                    [&] { t = timedMs([&] { RestoreDataFile(backup, dataFile, benchKey, connection); }); }});
        f.restore.add(t);
        f.restoreToPlain.add(t / p);
        f.restoreToSynced.add(t / s);
        f.fullDefault.add(timedMs([&] { engineCheck(backup, pageSize, "PRAGMA integrity_check", 0); }));
        f.fullSized.add(timedMs([&] { engineCheck(backup, pageSize, "PRAGMA integrity_check", fileKiB); }));
    }
    for (const QString& name : {plain, backup, KeptDataFilePath(dataFile)})
        QFile::remove(name);
}

void print(int pageSize, double megabytes, const Figures& f)
{
    std::printf("\n%d-byte pages, data file %.1f MB\n", pageSize, megabytes);
    printMs("plain file copy (floor)", f.plain);
    printMs("plain file copy put on disk (floor)", f.synced);
    if (!f.unavailable.isEmpty())
        std::printf("  the program's backup and restore cannot open this file here: %s\n", qPrintable(f.unavailable));
    printMs("backup (copy, to disk, quick_check, rename)", f.backUp);
    printRatio("  backup / plain copy, round by round", f.backUpToPlain);
    printRatio("  backup / copy put on disk, round by round", f.backUpToSynced);
    printMs("engine alone: copy, to disk, then quick_check", f.thenChecked);
    printMs("engine alone: copy, quick_check while it goes to disk", f.whileChecked);
    printRatio("  while / then, round by round", f.whileToThen);
    printMs("quick_check alone, default cache", f.quickDefault);
    printRatio("  its share of the backup, round by round", f.checkShare);
    printMs("quick_check alone, cache the size of the file", f.quickSized);
    printMs("quick_check, file just written (in the page cache)", f.quickWarm);
    printMs("quick_check, file dropped from the page cache", f.quickCold);
    printMs("restore (copy, integrity_check, keep, rename)", f.restore);
    printRatio("  restore / plain copy, round by round", f.restoreToPlain);
    printRatio("  restore / copy put on disk, round by round", f.restoreToSynced);
    printMs("integrity_check alone, default cache", f.fullDefault);
    printMs("integrity_check alone, cache the size of the file", f.fullSized);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral("/tmp/kestrova-bench-backup");
    const int rounds = args.size() > 3 ? args[3].toInt() : 7;
    try {
        QDir().mkpath(folder);
        const QString dataFile = QDir(folder).filePath(Settings::dataFileName());
        for (int pageSize : {1024, 4096}) {
            std::printf("making a data file of %d sales rows with %d-byte pages in %s ...\n", rows, pageSize,
                        qPrintable(folder));
            std::fflush(stdout);
            makeShop(dataFile, rows, pageSize);
            const double megabytes = double(QFileInfo(dataFile).size()) / 1e6;
            Figures f;
            benchBackup(dataFile, folder, pageSize, rounds, f);
            print(pageSize, megabytes, f);
            std::fflush(stdout);
        }
        QFile::remove(dataFile);
        return 0;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
