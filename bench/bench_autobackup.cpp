// bench_autobackup: an automatic backup of a large shop into a slow folder (a USB stick,
// simulated by a writer throttled to RATE MB/s for every file in that folder), while the
// program's own connection books sales back to back, in the same run as its floors:
//   the longest wait of a sale booked during the backup, beside a plain local copy of the
//   data file (what the lock may last) and beside a copy straight into the slow folder under
//   the same lock (how a backup held the counter before); also the wait when the moment goes
//   through a copy beside the data file (as for a file larger than the memory it may take);
//   the automatic backup's own time, beside the manual backup to a local folder plus the
//   slow folder's write of the file (a throttled plain copy put on disk).
// Usage: bench_autobackup [SALES [RATE [ROUNDS [FOLDER [SLOW]]]]]
//        (default 1000000 sales, 20 MB/s, 5 rounds, the shop in /tmp/kestrova-bench-autobackup,
//        the slow folder in /dev/shm/kestrova-bench-stick: a device apart from the shop's, as a
//        stick is, so that putting the backup on disk there does not hold up the counter's own syncs)
// Rounds alternate the order of the sides; figures are medians with the lowest and highest round.
#include "AutoBackup.h"
#include "BenchSupport.h"
#include "DataFileCopy.h"
#include "Database.h"
#include "DbError.h"
#include "SaleBooking.h"
#include "Schema.h"
#include "Transaction.h"
#include "sqlcipher/DataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#if defined(__linux__) && defined(__GLIBC__)
#include <dlfcn.h>
#include <unistd.h>
#define KESTROVA_THROTTLE 1
#endif

namespace {

// ---- the slow folder: every write to a file in it takes as long as RATE allows ----

std::atomic<double> bytesPerSecond = 0;
char slowPrefix[4096] = {};

#ifdef KESTROVA_THROTTLE
bool inSlowFolder(int fd)
{
    char path[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return std::strncmp(path, slowPrefix, std::strlen(slowPrefix)) == 0;
}

void throttle(int fd, size_t n)
{
    const double rate = bytesPerSecond;
    if (rate > 0 && n > 0 && inSlowFolder(fd))
        std::this_thread::sleep_for(std::chrono::duration<double>(double(n) / rate));
}
#endif

} // namespace

#ifdef KESTROVA_THROTTLE
extern "C" ssize_t write(int fd, const void* buffer, size_t n)
{
    static const auto real = reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
    throttle(fd, n);
    return real(fd, buffer, n);
}
#endif

namespace {

const QString benchKey = QStringLiteral("6b657374726f76612062656e6368206b6579206f662033322062797465732121");
constexpr int goodsCount = 1000;

double secondsOf(const std::function<void()>& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e9;
}

void copyPutOnDisk(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("cannot copy %1").arg(from));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), buffer.size())) > 0;)
        if (out.write(buffer.constData(), n) != n)
            throw DbError(QStringLiteral("cannot write %1").arg(to));
    out.flush();
    if (!SyncOpenFile(out))
        throw DbError(QStringLiteral("cannot sync %1").arg(to));
}

SaleEntry saleOf(int n)
{
    return {QDate(2026, 12, 26), BenchGoodsNumber(n % goodsCount), QStringLiteral("衬衫"), QStringLiteral("男装"),
            QStringLiteral("件"), QStringLiteral("12.5"), QStringLiteral("20"), QStringLiteral("1")};
}

// Books sales back to back on counter, a few milliseconds apart as a busy till would, while
// busy() holds; gives the longest booking and fills all with every booking's seconds.
double bookWhile(Database& counter, const std::function<bool()>& busy, Samples& all)
{
    double longest = 0;
    for (int n = 0; busy(); ++n) {
        const double s = secondsOf([&] {
            if (BookSale(counter, saleOf(n)) != BookingOutcome::Booked)
                throw DbError(QStringLiteral("a sale was not booked"));
        });
        all.add(s);
        longest = std::max(longest, s);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return longest;
}

// Runs work on a thread of its own while the counter books; gives the longest booking.
double bookDuring(Database& counter, const std::function<void()>& work, Samples& all)
{
    std::atomic<bool> running = true;
    std::exception_ptr failed;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failed = std::current_exception();
        }
        running = false;
    });
    const double longest = bookWhile(counter, [&] { return running.load(); }, all);
    worker.join();
    if (failed)
        std::rethrow_exception(failed);
    return longest;
}

void rotated(int round, std::vector<std::function<void()>> steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
        steps[(size_t(round) + i) % steps.size()]();
}

void printSeconds(const char* what, const Samples& s)
{
    std::printf("  %-62s %8.3f s  (%.3f – %.3f)\n", what, s.median(), s.low(), s.high());
}

void printRatio(const char* what, const Samples& s)
{
    std::printf("  %-62s %8.2f    (%.2f – %.2f)\n", what, s.median(), s.low(), s.high());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sales = args.size() > 1 ? args[1].toInt() : 1000000;
    const double rate = (args.size() > 2 ? args[2].toDouble() : 20.0) * 1e6;
    const int rounds = args.size() > 3 ? args[3].toInt() : 5;
    const QString base = args.size() > 4 ? args[4] : QStringLiteral("/tmp/kestrova-bench-autobackup");
#ifndef KESTROVA_THROTTLE
    std::fprintf(stderr, "the slow folder is simulated on Linux (glibc) only\n");
    return 1;
#endif
    try {
        const QDir shopDir(QDir(base).filePath(QStringLiteral("shop")));
        const QDir localDir(QDir(base).filePath(QStringLiteral("local")));
        const QDir slowDir(args.size() > 5 ? args[5] : QStringLiteral("/dev/shm/kestrova-bench-stick"));
        QDir(base).removeRecursively();
        QDir(slowDir.path()).removeRecursively();
        for (const QDir& d : {shopDir, localDir, slowDir})
            QDir().mkpath(d.path());
        std::snprintf(slowPrefix, sizeof slowPrefix, "%s/", qPrintable(QFileInfo(slowDir.path()).canonicalFilePath()));

        const QString dataFile = shopDir.filePath(Settings::dataFileName());
        std::printf("making a shop of %d sales in %s ...\n", sales, qPrintable(shopDir.path()));
        std::fflush(stdout);
        {
            Database db = Database::create(dataFile, benchKey);
            CreateSchema(db);
            FillBenchGoods(db, goodsCount, 1e9);
            FillBenchSales(db, sales);
        }
        Settings settings = Settings::defaults();
        settings.databasePassword = benchKey;
        settings.save(shopDir.filePath(Settings::fileName()));
        AutoBackupSettings choices;
        choices.folder = slowDir.path();
        choices.keep = {1, 0}; // each round's backup replaces the last
        AutoBackupSettings localChoices = choices;
        localChoices.folder = localDir.filePath(QStringLiteral("auto"));
        QDir().mkpath(localChoices.folder);
        Database counter = OpenDataFile(dataFile, benchKey);
        std::printf("data file %.1f MB, slow folder %.0f MB/s, %d rounds\n\n", double(QFileInfo(dataFile).size()) / 1e6,
                    rate / 1e6, rounds);
        std::fflush(stdout);

        Samples momentCopy; // the backup from its start to its moment copied: connection, lock, copy
        Samples lockHeld, lockToPlain; // from taking the lock to the moment copied
        Samples plain, manual, slowWrite, autoBackup, autoWait, lockedWait, waitToPlain, autoToFloor, quietBooking;
        Samples fileWait, fileWaitToPlain; // the moment through a file beside the data
        Samples bookings, heldBack, heldToPlain; // held back: the longest sale less a sale with no backup
        int second = 0;
        for (int r = 0; r < rounds; ++r) {
            double p = 0, m = 0, w = 0, a = 0, aw = 0, lw = 0, mc = 0, ml = 0, fw = 0;
            rotated(r, {[&] {
                            // Into a new file, as the moment's copy goes: replacing the last
                            // round's would time its removal too.
                            QFile::remove(localDir.filePath("plain.baf"));
                            p = secondsOf([&] { std::filesystem::copy_file(dataFile.toStdString(), localDir.filePath("plain.baf").toStdString()); });
                        },
                        [&] { m = secondsOf([&] { BackUpDataFile(counter, dataFile, benchKey, localDir.filePath("manual.baf")); }); },
                        [&] {
                            bytesPerSecond = rate;
                            w = secondsOf([&] { copyPutOnDisk(dataFile, slowDir.filePath("plain.baf")); });
                            bytesPerSecond = 0;
                        },
                        [&] {
                            bytesPerSecond = rate;
                            AutoBackupJob job{settings, shopDir.path(), choices,
                                                    QDateTime(QDate(2026, 12, 26), QTime(9, 0)).addSecs(++second), {}};
                            AutoBackupOutcome outcome;
                            QElapsedTimer started;
                            job.reached = [&](const char* step) {
                                if (qstrcmp(step, "locking the moment") == 0)
                                    ml = double(started.nsecsElapsed()) / 1e9;
                                if (qstrcmp(step, "moment copied") == 0)
                                    mc = double(started.nsecsElapsed()) / 1e9;
                            };
                            aw = bookDuring(counter, [&] {
                                started.start();
                                a = secondsOf([&] { outcome = RunAutoBackup(job); });
                            }, bookings);
                            bytesPerSecond = 0;
                            if (!outcome.done)
                                throw DbError(outcome.skipped);
                        },
                        [&] {
                            // The moment through a file beside the data, into a local folder:
                            // only the counter's wait is looked at.
                            AutoBackupJob job{settings, shopDir.path(), localChoices,
                                              QDateTime(QDate(2026, 12, 26), QTime(10, 0)).addSecs(++second), {}};
                            job.momentMemory = 0;
                            AutoBackupOutcome outcome;
                            fw = bookDuring(counter, [&] { outcome = RunAutoBackup(job); }, bookings);
                            if (!outcome.done)
                                throw DbError(outcome.skipped);
                        },
                        [&] {
                            // The way before: the copy went straight into the slow folder under the lock.
                            Database other = Database::open(dataFile, benchKey);
                            bytesPerSecond = rate;
                            lw = bookDuring(counter, [&] {
                                QFile to(slowDir.filePath("locked.baf"));
                                if (!to.open(QIODevice::WriteOnly))
                                    throw DbError(QStringLiteral("cannot write into the slow folder"));
                                const ReadTransaction oneMoment(other.dataFile());
                                other.dataFile().readFileBytes([&](const char* data, qint64 n) { to.write(data, n); });
                                to.flush();
                                SyncOpenFile(to);
                            }, bookings);
                            bytesPerSecond = 0;
                        }});
            Samples quiet;
            const QElapsedTimer since = [] { QElapsedTimer t; t.start(); return t; }();
            bookWhile(counter, [&] { return since.elapsed() < 500; }, quiet);
            quietBooking.add(quiet.median());
            plain.add(p);
            manual.add(m);
            slowWrite.add(w);
            autoBackup.add(a);
            autoWait.add(aw);
            momentCopy.add(mc);
            lockHeld.add(mc - ml);
            lockToPlain.add((mc - ml) / p);
            lockedWait.add(lw);
            fileWait.add(fw);
            fileWaitToPlain.add(fw / p);
            waitToPlain.add(aw / p);
            heldBack.add(aw - quiet.median());
            heldToPlain.add((aw - quiet.median()) / p);
            autoToFloor.add(a / (m + w));
            std::printf("round %d: wait %.3f s (plain copy %.3f s), backup %.2f s (manual %.2f + slow write %.2f)\n", r + 1,
                        aw, p, a, m, w);
            std::fflush(stdout);
        }
        std::printf("\n");
        printSeconds("plain local copy of the data file (floor of the lock)", plain);
        printSeconds("the backup's start to its moment copied (open, lock, local copy)", momentCopy);
        printSeconds("  of it the lock: taken to the moment copied", lockHeld);
        printRatio("    / plain local copy, round by round", lockToPlain);
        printSeconds("longest sale during the automatic backup", autoWait);
        printRatio("  / plain local copy, round by round (aim <= 1.2)", waitToPlain);
        printSeconds("  held back: less a sale with no backup running", heldBack);
        printRatio("    / plain local copy, round by round", heldToPlain);
        printSeconds("longest sale, the moment through a file beside the data", fileWait);
        printRatio("  / plain local copy, round by round", fileWaitToPlain);
        printSeconds("longest sale during a copy into the slow folder under the lock", lockedWait);
        printSeconds("a sale with no backup running (median)", quietBooking);
        printSeconds("manual backup to a local folder", manual);
        printSeconds("the slow folder's write of the file (copy put on disk)", slowWrite);
        printSeconds("automatic backup into the slow folder", autoBackup);
        printRatio("  / (manual backup + slow write), round by round (aim <= 1.1)", autoToFloor);
        QDir(base).removeRecursively();
        QDir(slowDir.path()).removeRecursively();
        return 0;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const Failure& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    }
    return 1;
}
