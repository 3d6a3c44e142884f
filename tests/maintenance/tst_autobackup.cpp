/*
 * Makes real backups of throwaway shops at three levels: RunAutoBackup called directly, the
 * AutoBackups object that runs it in the background, and the windows and the sign-in reminder on
 * top. Choices travel through the shop's settings file: keep() writes them and jobFor() reads them
 * back, so keep() has to come first. Most tests fix the time at Now, through the job or the clock
 * hook, which makes file names and due times exact. Results are read from the outcome, the folder,
 * the backup opened as a database and the scripted dialogs. Server shops take other paths in
 * places, or skip.
 */
#include "AutoBackup.h"
#include "AutoBackups.h"
#include "DataFileCopy.h"
#include "DbError.h"
#include "FileSizeLimit.h"
#include "ModalWindows.h"
#include "SaleBooking.h"
#include "Transaction.h"
#include "Schema.h"
#include "ServerCopy.h"
#include "WindowDriver.h"
#include "frmbeifen.h"
#include "frmzidongbeifen.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

namespace {

// Gives the name kestrova-20261226-183005.baf. The tests lean on its place in time: half an hour
// past the daily hour of 18, and late enough in the month that five days earlier is still
// December.
const QDateTime Now = QDateTime(QDate(2026, 12, 26), QTime(18, 30, 5));

QByteArray bytes(const QString& path)
{
    QFile file(path);
    // The function returns a value, so QVERIFY, which returns without one, cannot be used; an
    // unreadable file ends the whole run.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes when the function ends, so the
    // content is in place before the caller goes on.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed so that a stray dot file breaks a comparison, and the order by name
    // lets a test compare whole lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList leftovers(const QString& folder)
{
    // The second pattern starts with a dot, so it needs the Hidden filter. A folder that does not
    // exist gives an empty list as well, so an empty result alone does not show that the folder is
    // there.
    return QDir(folder).entryList({QStringLiteral("*.tmp"), QStringLiteral(".kestrova-*")},
                                  QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString key(const TestShop& shop)
{
    // The checks that open a backup use this key, worked out from the same settings the job was
    // given.
    return BackupKey(shop.ctx.settings);
}

// The automatic backup choices kept in the shop's settings file.
AutoBackupSettings choicesOf(const TestShop& shop)
{
    return AutoBackupSettings::load(shop.ctx.settingsFilePath());
}

void keep(const TestShop& shop, const std::function<void(AutoBackupSettings&)>& change)
{
    // Loads, changes and saves, so choices the caller does not touch keep their stored values.
    AutoBackupSettings a = choicesOf(shop);
    change(a);
    a.saveChoices(shop.ctx.settingsFilePath());
}

AutoBackupJob jobFor(const TestShop& shop, const QDateTime& now = Now)
{
    // The choices are read at this moment; a later keep() does not reach a job already built.
    return {shop.ctx.settings, shop.ctx.folder, choicesOf(shop), now, {}};
}

QString folderOf(const TestShop& shop)
{
    // With no folder chosen this is "backups" under the shop's folder.
    return choicesOf(shop).folderIn(shop.ctx.folder);
}

QString backupAt(const TestShop& shop, const QDateTime& when)
{
    // The name a backup gets if that second is still free; when it is taken, outcome.place holds
    // the name really used.
    return QDir(folderOf(shop)).filePath(AutoBackupName(when));
}

int goodsIn(const QString& backup, const QString& key)
{
    // Opens the backup itself, so the count also shows that the file is a readable database under
    // the shop's key.
    return Database::open(backup, key).query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt();
}

SaleEntry saleOf(const QString& no)
{
    return {QDate(2026, 12, 26), no, QStringLiteral("T恤"), QStringLiteral("男装"), QStringLiteral("件"),
            QStringLiteral("20"), QStringLiteral("35"), QStringLiteral("1")};
}

} // namespace

class tst_autobackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void backupIsCheckedAndNamed();
    void folderCases_data();
    void folderCases();
    void rotationRemovesOnlyOurOlderBackups();
    void takenNameMovesOn();
    void bookingDuringABackup_data();
    void bookingDuringABackup();
    void backupKeepsTheCountersLocks();
    void killedBackupLeavesTheEarlierOnesWhole_data();
    void killedBackupLeavesTheEarlierOnesWhole();

    void dailyBackupDue_data();
    void dailyBackupDue();
    void scheduledBackupRunsInTheBackground();
    void failedBackupIsOneNoteAndWaits();
    void closingWaitsAndBacksUp_data();
    void closingWaitsAndBacksUp();

    void windowKeepsTheChoices();
    void windowCancelKeepsNothing();
    void windowChoosesAFolder();
    void windowBacksUpNow();
    void windowShowsTheShopsLastBackup();
    void anotherTillsBackupSparesTheReminder();
    void reminderAtSignIn_data();
    void reminderAtSignIn();
    void restoreOffersTheAutomaticBackups();
};

void tst_autobackup::initTestCase()
{
    PinTestLocale();
}

void tst_autobackup::backupIsCheckedAndNamed()
{
    TestShop shop;
    shop.addGoods("NZ001", 5, 20);
    const AutoBackupOutcome outcome = RunAutoBackup(jobFor(shop));
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    QCOMPARE(outcome.place, backupAt(shop, Now));
    // The whole list is compared, so a second file or a half-written one beside the backup would
    // fail here.
    QCOMPARE(filesIn(folderOf(shop)), QStringList{"kestrova-20261226-183005.baf"});
    QCOMPARE(outcome.size, QFileInfo(outcome.place).size());
    // An empty string means that the check found no problem.
    QCOMPARE(DataFileProblem(outcome.place, key(shop), DataFileCheck::Full), QString());
    QCOMPARE(goodsIn(outcome.place, key(shop)), 1);
    QVERIFY(leftovers(shop.folder()).isEmpty());
    QVERIFY(AutoBackupNote(outcome).startsWith(QStringLiteral("自动备份已完成: 2026-12-26 18:30:05")));
}

void tst_autobackup::folderCases_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // empty: the backup is made
    QTest::newRow("default folder made") << "default" << "";
    // A missing default folder is made, but a chosen one is not: it may be a stick that is not
    // plugged in, and making the folder would put the backup somewhere else.
    QTest::newRow("folder elsewhere missing") << "missing" << "找不到文件夹";
    QTest::newRow("a file in the folder's place") << "file" << "找不到文件夹";
    // The text is used as a regular expression below, so the bar means that either message will
    // do.
    QTest::newRow("folder full") << "full" << "File too large|disk I/O error"; // the copy's words, or the engine's
    QTest::newRow("folder read-only") << "read-only" << "Permission denied";
}

// A folder that cannot take the backup skips it with a reason: nothing half written there,
// the earlier backups as they were, and the next backup works once the folder does.
void tst_autobackup::folderCases()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
#ifdef Q_OS_UNIX
    // File modes do not stop root, so the backup would succeed and the row would fail for no
    // reason.
    if (kind == "read-only" && ::geteuid() == 0)
        QSKIP("root writes into a read-only folder");
#else
    if (kind == "full" || kind == "read-only")
        QSKIP("needs POSIX file limits and modes");
#endif
    TestShop shop;
    QTemporaryDir elsewhere;
    // The folder inside the temporary one is just a name so far; the rows that need it, or a file
    // in its place, create it below.
    const QString folder = kind == "default" ? folderOf(shop) : QDir(elsewhere.path()).filePath("stick");
    if (kind == "file")
        write(folder, "x");
    if (kind == "full" || kind == "read-only")
        QVERIFY(QDir().mkpath(folder));
    if (kind != "default")
        keep(shop, [&](AutoBackupSettings& a) { a.folder = folder; });
    const QString earlier = QDir(folder).filePath(AutoBackupName(Now.addDays(-1)));
    if (kind == "full" || kind == "read-only")
        write(earlier, "earlier backup");
    // Comes after the earlier backup is written, since nothing can be created in the folder from
    // here on.
    if (kind == "read-only")
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);

    AutoBackupOutcome outcome;
    {
#ifdef Q_OS_UNIX
        std::optional<FileSizeLimit> diskFull;
        // A small limit on file size stands in for a full disk: the copy starts and then fails on
        // the way. The limit lives in the inner block, so it ends before the checks and before the
        // second backup.
        if (kind == "full")
            diskFull.emplace(4096);
#endif
        outcome = RunAutoBackup(jobFor(shop));
    }
    // Done before the first check, since a failing check returns at once and would leave the
    // folder read-only. The second backup at the end needs to write there too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(outcome.done, reason.isEmpty());
    if (!reason.isEmpty()) {
        QVERIFY2(outcome.skipped.contains(QRegularExpression(reason)), qPrintable(outcome.skipped));
        // The note goes on the status line, so it has to stay one line whatever the system's
        // message was.
        const QString note = AutoBackupNote(outcome);
        QVERIFY2(note.startsWith(QStringLiteral("自动备份没有完成")) && !note.contains(u'\n'), qPrintable(note));
    }
    // Still no folder in these two rows: the failed backup neither made the missing one nor
    // replaced the file in its place.
    QCOMPARE(QFileInfo(folder).isDir(), kind != "missing" && kind != "file");
    if (QFileInfo(folder).isDir()) {
        QVERIFY(leftovers(folder).isEmpty());
        // The default row holds just the new backup; the full and read-only rows hold just
        // yesterday's, with no trace of the failed try.
        const QStringList expected = kind == "default" ? QStringList{QFileInfo(outcome.place).fileName()}
                                                       : QStringList{QFileInfo(earlier).fileName()};
        QCOMPARE(filesIn(folder), expected);
    }
    if (kind == "full" || kind == "read-only")
        QCOMPARE(bytes(earlier), QByteArray("earlier backup"));
    QVERIFY(leftovers(shop.folder()).isEmpty());
    // A minute later the limit and the read-only mode are gone and the backup works, while the
    // missing folder and the file in its place still refuse it.
    QCOMPARE(RunAutoBackup(jobFor(shop, Now.addSecs(60))).done, kind != "missing" && kind != "file");
}

void tst_autobackup::rotationRemovesOnlyOurOlderBackups()
{
    TestShop shop;
    // Three daily backups and one monthly one are to be kept.
    keep(shop, [](AutoBackupSettings& a) { a.keep = {3, 1}; });
    const QString folder = folderOf(shop);
    QVERIFY(QDir().mkpath(folder));
    QStringList older;
    // Index n is n + 1 days back: older[0] is 25 December and older[4] is 21 December.
    for (int day = 1; day <= 5; ++day)
        older << AutoBackupName(Now.addDays(-day));
    for (const QString& name : older)
        write(QDir(folder).filePath(name), "older");
    // Near misses: the right ending with another name, a backup's full name with more after it,
    // and a plain text file. Rotation may delete just what matches the backup name as a whole.
    const QStringList others = {"店铺.baf", "kestrova-20261101-000000.baf.bak", "notes.txt"};
    for (const QString& name : others)
        write(QDir(folder).filePath(name), "not ours");

    const AutoBackupOutcome outcome = RunAutoBackup(jobFor(shop));
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    // Today's, the two days before, and December's newest is one of them: 3 and 4 days ago go,
    // and 5 days ago is still December.
    QCOMPARE(outcome.removed, (QStringList{older[2], older[3], older[4]}));
    QStringList expected = others + QStringList{older[0], older[1], QFileInfo(outcome.place).fileName()};
    // filesIn() lists by name, so the expected list has to be in the same order.
    expected.sort();
    QCOMPARE(filesIn(folder), expected);
}

// Two programs backing up into one folder in the same second: the second takes the next
// second's name and the first program's backup stays as it was.
void tst_autobackup::takenNameMovesOn()
{
    TestShop shop;
    QVERIFY(QDir().mkpath(folderOf(shop)));
    write(backupAt(shop, Now), "another program's backup");
    write(backupAt(shop, Now.addSecs(1)), "and another's");
    const AutoBackupOutcome outcome = RunAutoBackup(jobFor(shop));
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    // 18:30:05 and 18:30:06 are taken, so the backup has to end in 183007.
    QCOMPARE(outcome.place, backupAt(shop, Now.addSecs(2)));
    QCOMPARE(bytes(backupAt(shop, Now)), QByteArray("another program's backup"));
    QCOMPARE(bytes(backupAt(shop, Now.addSecs(1))), QByteArray("and another's"));
    QCOMPARE(DataFileProblem(outcome.place, key(shop), DataFileCheck::Quick), QString());
}

void tst_autobackup::bookingDuringABackup_data()
{
    QTest::addColumn<qint64>("momentMemory");
    // A limit of 0 leaves no memory for the copy, so even this small data file goes through the
    // file beside it.
    QTest::newRow("moment in memory") << qint64(-1);
    QTest::newRow("moment through a file beside the data") << qint64(0);
}

// Once the moment is copied the counter books without waiting (a data file's busy wait is
// turned off here, so a lock still held fails the sale), and the backup holds the moment
// before it.
void tst_autobackup::bookingDuringABackup()
{
    QFETCH(qint64, momentMemory);
    TestShop shop;
    if (momentMemory == 0 && shop.ctx.settings.storage() == Storage::Server)
        QSKIP("a server's backup copies no data file");
    shop.addGoods("NZ001", 5, 20);
    // A connection of its own, apart from shop.db() and from the backup's, as another program at
    // the counter would have.
    Database counter = OpenShop(shop.ctx.settings, shop.folder());
    if (counter.storage() != Storage::Server)
        counter.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    // A server shop has no data file to copy and so no "moment copied" step; there the sale is
    // booked once the copy is on disk.
    const char* step = counter.storage() == Storage::Server ? "copy on disk" : "moment copied";
    AutoBackupJob job = jobFor(shop);
    job.momentMemory = momentMemory;
    std::optional<BookingOutcome> booked;
    QString failure;
    // RunAutoBackup calls this as it reaches each step, so the sale below is booked while the
    // backup is still under way.
    job.reached = [&](const char* reached) {
        if (qstrcmp(reached, step) != 0)
            return;
        try {
            booked = BookSale(counter, saleOf("NZ001"));
        } catch (const DbError& e) {
            // Caught here so that the error does not unwind through the running backup, and so
            // that its text can be shown when the check fails.
            failure = e.text();
        }
    };
    const AutoBackupOutcome outcome = RunAutoBackup(job);
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Stays empty if the step was never reported, so this also fails when the sale was not tried
    // at all.
    QCOMPARE(booked, BookingOutcome::Booked);
    QCOMPARE(shop.scalar("select count(*) from xiaoshoujilu").toInt(), 1);
    const Database copy = Database::open(outcome.place, key(shop));
    // The live shop has the sale; the copy has none and still holds all 5 pieces, so it is one
    // moment and not a mix of two.
    QCOMPARE(copy.query(QStringLiteral("select count(*) from xiaoshoujilu")).value(0, 0).toInt(), 0);
    QCOMPARE(copy.query(QStringLiteral("select hNum from Huopin")).value(0, 0).toDouble(), 5.0);
}

#ifdef Q_OS_LINUX
// The POSIX locks this process holds on the file at path, as the system lists them. The
// list is read in pieces while other programs lock and unlock, so a line may come twice or
// be missed: it is read until two readings agree.
QStringList locksOn(const QString& path)
{
    struct stat st {};
    // No such file gives an empty list, which the caller has to rule out before comparing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The blanks make the whole number match: process 123 is not found in a line about 1234. The
    // inode below is fenced the same way, by the colon before it and the blank after it.
    const QString ours = QStringLiteral(" %1 ").arg(QCoreApplication::applicationPid());
    const QString inode = QStringLiteral(":%1 ").arg(quint64(st.st_ino));
    const auto reading = [&] {
        QFile list(QStringLiteral("/proc/locks"));
        if (!list.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList found;
        for (const QString& line : QString::fromLatin1(list.readAll()).split(u'\n'))
            if (line.contains(QStringLiteral("POSIX")) && line.contains(ours) && line.contains(inode))
                found << line.section(QStringLiteral(": "), 1).simplified(); // without the list's own numbering
        found.removeDuplicates();
        found.sort();
        return found;
    };
    QStringList last = reading();
    for (QStringList now = reading(); now != last; now = reading())
        last = now;
    return last;
}
#endif

// A backup on its own connection while the counter's connection holds its booking's lock:
// the lock is still there afterwards. (Any second handle of the file, closed, would drop
// every lock of the process on it, and another program could then write beside the booking.)
void tst_autobackup::backupKeepsTheCountersLocks()
{
#ifdef Q_OS_LINUX
    TestShop shop;
    if (shop.ctx.settings.storage() == Storage::Server)
        QSKIP("a server locks rows, not a file");
    // Begun before the goods are added, so they stay uncommitted and the lock stays held for the
    // whole backup.
    Transaction booking(shop.db());
    shop.addGoods("NZ001", 5, 20);
    const QStringList held = locksOn(shop.ctx.dataFilePath());
    // Two empty lists would be equal and prove nothing, so there has to be a lock to lose, and the
    // system's list has to be readable.
    QVERIFY(!held.isEmpty());
    const AutoBackupOutcome outcome = RunAutoBackup(jobFor(shop));
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    QCOMPARE(locksOn(shop.ctx.dataFilePath()), held);
    booking.commit();
    // The goods were not committed when the backup ran, so it holds none, although the count comes
    // after the commit.
    QCOMPARE(goodsIn(outcome.place, key(shop)), 0);
#else
    QSKIP("the system's list of locks is Linux's");
#endif
}

void tst_autobackup::killedBackupLeavesTheEarlierOnesWhole_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("throughFile"); // the data file's moment copied beside it, as a large one's
    QTest::newRow("moment copied into memory") << "moment copied" << false;
    QTest::newRow("moment copied beside the data file") << "moment copied" << true;
    // These have to be the very words the job reports: with a misspelt step the helper is not
    // killed, ends normally and fails the exit check.
    for (const char* step : {"copy on disk", "copy checked", "renamed", "before the rotation"})
        QTest::newRow(step) << step << false;
}

// The program killed (SIGKILL: nothing of its own runs) at each step of an automatic
// backup: the earlier backups are whole, every file under a backup name is a whole backup,
// and what the killed one left is cleaned by the next backup and the next start.
void tst_autobackup::killedBackupLeavesTheEarlierOnesWhole()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, step);
    QFETCH(bool, throughFile);
    TestShop shop;
    if (shop.ctx.settings.storage() == Storage::Server && step == "moment copied")
        QSKIP("a server's backup copies no data file");
    shop.addGoods("NZ001", 5, 20);
    // Real backups, not filler text, because the full check below opens each file under a backup
    // name.
    const QStringList earlier = {RunAutoBackup(jobFor(shop, Now.addDays(-2))).place,
                                 RunAutoBackup(jobFor(shop, Now.addDays(-1))).place};
    const QByteArray first = bytes(earlier[0]), second = bytes(earlier[1]);
    // Added after both earlier backups, so the next backup can be told from them by its count of
    // 2.
    shop.addGoods("NZ002", 5, 20);

    QProcess killed;
    QStringList args{shop.folder(), Now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), step};
    if (throughFile)
        args << QStringLiteral("file");
    // A process of its own, since SIGKILL would end the test program as well. It finds the shop by
    // loading the settings from the folder it is given.
    killed.start(QStringLiteral(AUTOBACKUP_KILLED), args);
    QVERIFY(killed.waitForFinished(60000));
    // A process ended by a signal reports CrashExit. A normal exit means the helper got past the
    // step or disliked its arguments, and its error output says which.
    QVERIFY2(killed.exitStatus() == QProcess::CrashExit, killed.readAllStandardError().constData());

    QCOMPARE(bytes(earlier[0]), first);
    QCOMPARE(bytes(earlier[1]), second);
    const QString folder = folderOf(shop);
    // Takes in the killed run's own file, if it got as far as a backup name, as well as the two
    // earlier ones.
    for (const QString& name : AutoBackupsNewestFirst(filesIn(folder)))
        QCOMPARE(DataFileProblem(QDir(folder).filePath(name), key(shop), DataFileCheck::Full), QString());
    // The copy takes its backup name at the rename. A kill at an earlier step must leave nothing
    // under that name, while a later one leaves the finished backup.
    const bool made = step == "renamed" || step == "before the rotation";
    QCOMPARE(QFileInfo::exists(backupAt(shop, Now)), made);

    // A minute on, so its name differs from any the killed run may have left.
    const AutoBackupOutcome next = RunAutoBackup(jobFor(shop, Now.addSecs(60)));
    QVERIFY2(next.done, qPrintable(next.skipped));
    QCOMPARE(goodsIn(next.place, key(shop)), 2);
    // The next backup has to clear the backup folder by itself; what is left beside the data file
    // is checked after RemoveStaleCopies.
    QVERIFY2(leftovers(folder).isEmpty(), qPrintable(leftovers(folder).join(' ')));
    RemoveStaleCopies(shop.ctx.dataFilePath()); // as the program's next start does
    QVERIFY2(leftovers(shop.folder()).isEmpty(), qPrintable(leftovers(shop.folder()).join(' ')));
#else
    QSKIP("a kill is a POSIX signal here");
#endif
}

void tst_autobackup::dailyBackupDue_data()
{
    QTest::addColumn<bool>("daily");
    QTest::addColumn<QDateTime>("lastAuto");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("due");
    const QDate today(2026, 12, 26);
    // Days count from 26 December, so at(-1, 21) is 21:00 on the 25th.
    const auto at = [&](int dayOffset, int hour, int minute = 0) {
        return QDateTime(today.addDays(dayOffset), QTime(hour, minute));
    };
    // The daily hour is 18. Today's 18:00 has passed by one minute and the last backup, yesterday
    // at 21:00, lies before it, so one is due.
    QTest::newRow("after the hour, last one yesterday") << true << at(-1, 21) << at(0, 18, 1) << true;
    // One minute short of today's 18:00, and yesterday's backup already came after yesterday's
    // hour.
    QTest::newRow("before the hour") << true << at(-1, 21) << at(0, 17, 59) << false;
    QTest::newRow("after the hour, done today after it") << true << at(0, 18, 5) << at(0, 20) << false;
    // The backup at 9:00 lies before today's 18:00, so it does not stand for the evening one.
    QTest::newRow("done today before the hour") << true << at(0, 9) << at(0, 19) << true;
    QTest::newRow("never before") << true << QDateTime() << at(0, 19) << true;
    // Taken at its word, a last backup 200 days ahead would hold off the daily one for all that
    // time.
    QTest::newRow("clock put back: the last one is later") << true << at(200, 19) << at(0, 19) << true;
    QTest::newRow("not chosen") << false << at(-3, 21) << at(0, 19) << false;
}

void tst_autobackup::dailyBackupDue()
{
    QFETCH(bool, daily);
    QFETCH(QDateTime, lastAuto);
    QFETCH(QDateTime, now);
    QFETCH(bool, due);
    AutoBackupSettings a;
    a.daily = daily;
    a.dailyHour = 18;
    a.lastAutoTime = lastAuto;
    QCOMPARE(DailyBackupDue(a, now), due);
}

// Due at the start: the backup runs on its own thread while the program's own connection
// books, says so on the status line, and is written down as the last backup; no box.
void tst_autobackup::scheduledBackupRunsInTheBackground()
{
    TestShop shop;
    shop.addGoods("NZ001", 5, 20);
    keep(shop, [](AutoBackupSettings& a) {
        a.daily = true;
        a.dailyHour = 18;
        // Lets the test run on a server shop too, where a till makes scheduled backups only if it
        // is the one chosen for it.
        a.backsUpServer = true;
    });
    QStringList notes;
    AutoBackups backups(shop.ctx, [&](const QString& note) { notes << note; });
    // Set before startSchedule(), which would otherwise decide by the real time of day.
    backups.clock = [] { return Now; };
    QSignalSpy finished(&backups, &AutoBackups::finished);
    backups.startSchedule();
    QVERIFY(backups.running());
    // Booked before the test goes back to its event loop, beside the running backup. Whether the
    // sale is in that backup depends on timing, so it is not checked.
    QCOMPARE(BookSale(shop.db(), saleOf("NZ001")), BookingOutcome::Booked);
    QVERIFY(finished.wait(60000));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].startsWith(QStringLiteral("自动备份已完成")), qPrintable(notes[0]));
    QVERIFY(shop.dialogs.shown.isEmpty());
    // The backup is written down twice: in this till's settings, where the daily schedule looks,
    // and in the shop's database, where other tills can see it.
    QCOMPARE(choicesOf(shop).lastAutoTime, Now);
    const std::optional<BackupRecord> last = LastBackup(shop.db());
    QVERIFY(last);
    QCOMPARE(last->when, Now);
    QCOMPARE(last->place, QDir::toNativeSeparators(backupAt(shop, Now)));
    QCOMPARE(last->size, QFileInfo(backupAt(shop, Now)).size());
    QCOMPARE(last->computer, ThisComputer());
    QVERIFY(last->automatic);
    // Done for today: the next look makes none.
    backups.startSchedule();
    QVERIFY(!backups.running());
}

// A stick left out: one note on the status line, no box, and it is not tried again every
// minute, only an hour later.
void tst_autobackup::failedBackupIsOneNoteAndWaits()
{
    TestShop shop;
    QTemporaryDir elsewhere;
    keep(shop, [&](AutoBackupSettings& a) {
        a.daily = true;
        // The folder is never made, so each try fails in the same way.
        a.folder = QDir(elsewhere.path()).filePath("stick");
        a.backsUpServer = true;
    });
    QStringList notes;
    AutoBackups backups(shop.ctx, [&](const QString& note) { notes << note; });
    QDateTime now = Now;
    // Returns the local variable by reference, so the test moves time on by assigning to now.
    backups.clock = [&] { return now; };
    QSignalSpy finished(&backups, &AutoBackups::finished);
    backups.startSchedule();
    QVERIFY(finished.wait(60000));
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].startsWith(QStringLiteral("自动备份没有完成")), qPrintable(notes[0]));
    QVERIFY(shop.dialogs.shown.isEmpty());
    // A failed try must not be recorded, or the reminder would count it as a backup.
    QVERIFY(!LastBackup(shop.db()));
    // 59 minutes after the failure it is too early to try again; at 61 minutes, below, the next
    // look starts one.
    now = Now.addSecs(59 * 60);
    backups.startSchedule();
    QVERIFY(!backups.running());
    now = Now.addSecs(61 * 60);
    backups.startSchedule();
    QVERIFY(backups.running());
    // Lets the second try end before the spy, the notes and the shop are destroyed.
    QVERIFY(finished.wait(60000));
}

void tst_autobackup::closingWaitsAndBacksUp_data()
{
    QTest::addColumn<bool>("atClose");
    QTest::addColumn<bool>("running"); // a backup asked for in the window is still at work
    QTest::addColumn<bool>("thisTill"); // on a server: this till is the one that backs it up
    QTest::addColumn<int>("backups");
    // The expected count is one for a backup already at work, plus one if the closing backup is
    // chosen and this till is the one to make it.
    QTest::newRow("closing backup") << true << false << true << 1;
    QTest::newRow("none chosen") << false << false << true << 0;
    QTest::newRow("one still at work, then the closing one") << true << true << true << 2;
    QTest::newRow("one still at work is waited for") << false << true << true << 1;
    QTest::newRow("another till backs the server up") << true << false << false << 0;
}

void tst_autobackup::closingWaitsAndBacksUp()
{
    QFETCH(bool, atClose);
    QFETCH(bool, running);
    QFETCH(bool, thisTill);
    QFETCH(int, backups);
    TestShop shop;
    if (!thisTill && shop.ctx.settings.storage() != Storage::Server)
        QSKIP("a single computer backs itself up");
    keep(shop, [&](AutoBackupSettings& a) {
        a.atClose = atClose;
        a.backsUpServer = thisTill;
    });
    AutoBackups autoBackups(shop.ctx, {});
    autoBackups.clock = [] { return Now; };
    if (running)
        QVERIFY(autoBackups.backUpNow(choicesOf(shop)));
    // Returns once the work is over, which is why running() can be checked directly, without
    // waiting on the event loop.
    autoBackups.atClose(nullptr);
    QVERIFY(!autoBackups.running());
    // Keeps just the names of automatic backups; a folder that was never made gives an empty list,
    // as the rows with 0 expect.
    const QStringList made = AutoBackupsNewestFirst(QDir(folderOf(shop)).entryList(QDir::Files));
    QCOMPARE(made.size(), backups); // in the same second, under two names
    // One progress window for each backup that closing has to wait for: two when one is at work
    // and the closing one follows, one when there is a single backup, and none when nothing is
    // made.
    QCOMPARE(shop.dialogs.progresses.size(), backups > 0 ? 1 + int(running && atClose) : 0);
    for (const ScriptedDialogs::Watched& p : shop.dialogs.progresses)
        QCOMPARE(p.spec.title, QStringLiteral("自动备份"));
}

void tst_autobackup::windowKeepsTheChoices()
{
    WindowDriver<frmzidongbeifen> d;
    AutoBackups backups(d.shop.ctx, {});
    d.open(backups);
    // Nothing has been saved yet, so these are the defaults: on, with a backup at closing, none at
    // a daily hour, 30 daily and 12 monthly ones kept and a reminder after 7 days.
    QVERIFY(d.get<QCheckBox>("chkzidong")->isChecked());
    QVERIFY(d.get<QCheckBox>("chkguanbi")->isChecked());
    QVERIFY(!d.get<QCheckBox>("chkmeitian")->isChecked());
    QCOMPARE(d.get<QSpinBox>("spnmeiri")->value(), 30);
    QCOMPARE(d.get<QSpinBox>("spnmeiyue")->value(), 12);
    QCOMPARE(d.get<QSpinBox>("spntixing")->value(), 7);
    QCOMPARE(d.text("txtwenjianjia"), QString());
    // An empty box means the default folder, which is shown as the placeholder so that it is not
    // saved as a chosen one.
    QCOMPARE(d.box("txtwenjianjia")->placeholderText(), QDir::toNativeSeparators(QDir(d.shop.folder()).filePath("backups")));
    QCOMPARE(d.get<QCheckBox>("chkfuwuqi")->isVisibleTo(&d.window()), TestShop::onServer());
    QCOMPARE(d.get<QLabel>("lblzuihou")->text(), QStringLiteral("最近一次备份: 还没有备份过"));
    // The hour can be picked only once the daily backup is ticked, so the box is clicked before
    // the hour is set below.
    QVERIFY(!d.list("cmbshike")->isEnabled());

    QTemporaryDir stick;
    d.retype("txtwenjianjia", stick.path());
    d.click("chkmeitian");
    QVERIFY(d.list("cmbshike")->isEnabled());
    // One entry for each hour from 00:00, so index 20 is 20:00 and is kept as the hour 20.
    d.list("cmbshike")->setCurrentIndex(20);
    d.get<QSpinBox>("spnmeiri")->setValue(10);
    d.get<QSpinBox>("spnmeiyue")->setValue(0);
    d.get<QSpinBox>("spntixing")->setValue(0);
    // Ticked by default, so one click turns the closing backup off.
    d.click("chkguanbi");
    d.click("cmdqueding");
    QVERIFY(!d.window().isVisible());

    const AutoBackupSettings a = choicesOf(d.shop);
    QVERIFY(a.enabled);
    QVERIFY(a.daily);
    QVERIFY(!a.atClose);
    QCOMPARE(a.folderIn(d.shop.folder()), stick.path());
    QCOMPARE(a.dailyHour, 20);
    QCOMPARE(a.keep.daily, 10);
    QCOMPARE(a.keep.monthly, 0);
    QCOMPARE(a.remindAfterDays, 0);
    // The shop's own settings are still there to open the shop with.
    AppContext again;
    again.folder = d.shop.folder();
    // Reads the settings file afresh. The choices share that file with the database password, so
    // saving them must not lose it.
    again.openDataFolder();
    QCOMPARE(again.settings.databasePassword, d.shop.ctx.settings.databasePassword);
    // A second opening shows what was kept, read back from the file.
    d.open(backups);
    QCOMPARE(d.get<QSpinBox>("spnmeiri")->value(), 10);
    QCOMPARE(d.list("cmbshike")->currentText(), QStringLiteral("20:00"));
}

void tst_autobackup::windowCancelKeepsNothing()
{
    WindowDriver<frmzidongbeifen> d;
    AutoBackups backups(d.shop.ctx, {});
    const QByteArray before = bytes(d.shop.ctx.settingsFilePath());
    d.open(backups);
    d.click("chkzidong");
    d.click("cmdquxiao");
    QVERIFY(!d.window().isVisible());
    // Compares the whole file, so even rewriting it with the same choices in another form would
    // fail.
    QCOMPARE(bytes(d.shop.ctx.settingsFilePath()), before);
}

void tst_autobackup::windowChoosesAFolder()
{
    WindowDriver<frmzidongbeifen> d;
    AutoBackups backups(d.shop.ctx, {});
    d.open(backups);
    // Two replies for two clicks; the empty one stands for a cancelled dialog.
    d.shop.dialogs.fileNames << "/media/shop/STICK" << QString();
    d.click("cmdliulan");
    // With the box still empty the dialog starts in the default folder; the second time it starts
    // in the folder just chosen.
    QCOMPARE(d.shop.dialogs.fileDialogs.last().folder, QDir(d.shop.folder()).filePath("backups"));
    QCOMPARE(d.text("txtwenjianjia"), QDir::toNativeSeparators("/media/shop/STICK"));
    d.click("cmdliulan"); // cancelled
    QCOMPARE(d.shop.dialogs.fileDialogs.last().folder, QStringLiteral("/media/shop/STICK"));
    QCOMPARE(d.text("txtwenjianjia"), QDir::toNativeSeparators("/media/shop/STICK"));
}

// 立即备份 works in the background into the folder the window shows, even before 确定, and
// the window shows the new last backup when it is done.
void tst_autobackup::windowBacksUpNow()
{
    WindowDriver<frmzidongbeifen> d;
    AutoBackups backups(d.shop.ctx, {});
    d.open(backups);
    QTemporaryDir stick;
    d.retype("txtwenjianjia", stick.path());
    d.click("cmdlijibeifen");
    // Disabled while the backup runs, so a second one cannot be asked for here; the next line
    // takes its return as the sign that the work is over.
    QVERIFY(!d.get("cmdlijibeifen")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(d.get("cmdlijibeifen")->isEnabled(), 60000);
    const QStringList made = AutoBackupsNewestFirst(filesIn(stick.path()));
    QCOMPARE(made.size(), 1);
    // No clock is set in this test, so the file name follows the real time and is read from the
    // folder.
    const QString place = QDir::toNativeSeparators(QDir(stick.path()).filePath(made[0]));
    QVERIFY2(d.get<QLabel>("lblzuihou")->text().contains(place), qPrintable(d.get<QLabel>("lblzuihou")->text()));
    QVERIFY(d.get<QLabel>("lblzhuangtai")->text().startsWith(QStringLiteral("自动备份已完成")));
    QVERIFY(d.shop.dialogs.shown.isEmpty());
}

// The last backup is the shop's, whichever computer made it: one made elsewhere says where.
void tst_autobackup::windowShowsTheShopsLastBackup()
{
    WindowDriver<frmzidongbeifen> d;
    AutoBackups backups(d.shop.ctx, {});
    // Made by this computer, with another size and place, so a window that showed the wrong record
    // would be caught.
    RecordBackup(d.shop.db(), {Now.addDays(-2), 4000000, "/media/older.baf", ThisComputer(), false});
    RecordBackup(d.shop.db(), {Now, 2500000, "/media/STICK/kestrova-20261226-183005.baf", "收银台2", true});
    d.open(backups);
    // 2,500,000 bytes read as 2.5 MB, in units of a million. The computer is named because it is
    // not this one.
    QCOMPARE(d.get<QLabel>("lblzuihou")->text(),
             QStringLiteral("最近一次备份: 2026-12-26 18:30:05, 2.5 MB\n%1 (在电脑 收银台2 上)")
                 .arg(QDir::toNativeSeparators("/media/STICK/kestrova-20261226-183005.baf")));
}

// On a server one till backs the shop up and the others make no backups: an administrator
// signing in at another till is not reminded, and its window shows that backup.
void tst_autobackup::anotherTillsBackupSparesTheReminder()
{
    WindowDriver<frmzidongbeifen> d;
    if (!TestShop::onServer())
        QSKIP("a single computer is the shop's only till");
    QTemporaryDir otherFolder;
    AppContext backingUp;
    // Another till is a context with a folder and settings file of its own on the same server. The
    // shop's settings are saved first, then the choices into the same file, and only then is the
    // folder opened.
    backingUp.folder = otherFolder.path();
    d.shop.ctx.settings.save(backingUp.settingsFilePath());
    AutoBackupSettings choices;
    choices.backsUpServer = true;
    choices.saveChoices(backingUp.settingsFilePath());
    backingUp.openDataFolder();
    AutoBackups backups(backingUp, {});
    backups.clock = [] { return Now; };
    QSignalSpy finished(&backups, &AutoBackups::finished);
    QVERIFY(backups.backUpNow(AutoBackupSettings::load(backingUp.settingsFilePath())));
    QVERIFY(finished.wait(60000));
    const QString folder = choices.folderIn(backingUp.folder);
    const QStringList made = AutoBackupsNewestFirst(filesIn(folder));
    QCOMPARE(made.size(), 1);
    const QString place = QDir(folder).filePath(made[0]);

    d.shop.signIn("admin");
    // One day after the backup, within the days allowed. This till has made no backup itself, so
    // it can stay quiet only because of the shared record.
    RemindOfBackup(d.shop.ctx, nullptr, Now.addDays(1));
    QVERIFY2(d.shop.dialogs.shown.isEmpty(), qPrintable(d.shop.dialogs.texts().join('\n')));
    // Has made no backup of its own, so the place the window shows has to come from the shop's
    // record.
    AutoBackups none(d.shop.ctx, {});
    d.open(none);
    QVERIFY2(d.get<QLabel>("lblzuihou")->text().contains(QDir::toNativeSeparators(place)),
             qPrintable(d.get<QLabel>("lblzuihou")->text()));
}

void tst_autobackup::reminderAtSignIn_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("daysAgo"); // -1: never backed up; below that, dated ahead
    QTest::addColumn<int>("remindAfter");
    QTest::addColumn<bool>("inSettings"); // kept only in this till's settings, as earlier versions did
    QTest::addColumn<QString>("said"); // empty: no reminder
    QTest::newRow("never backed up") << true << -1 << 7 << false << "本店的数据还没有备份过。";
    QTest::newRow("eight days ago") << true << 8 << 7 << false << "最近一次备份是 8 天以前 (2026-12-18 18:30) 做的。";
    // The limit itself is still in time: with 7 allowed, day 7 is quiet and day 8 above reminds.
    QTest::newRow("seven days ago") << true << 7 << 7 << false << "";
    QTest::newRow("yesterday") << true << 1 << 7 << false << "";
    QTest::newRow("a plain operator") << false << 30 << 7 << false << "";
    QTest::newRow("reminder off") << true << 30 << 0 << false << "";
    QTest::newRow("three days, reminded after two") << true << 3 << 2 << false
                                                    << "最近一次备份是 3 天以前 (2026-12-23 18:30) 做的。";
    QTest::newRow("dated three days ahead: clock put back")
        << true << -3 << 7 << false << "最近一次备份记录的时间 (2026-12-29 18:30) 晚于现在, 电脑的时钟可能被调过。";
    // The date in the settings counts when the database has no record, so a shop that has backups
    // is not told it has none.
    QTest::newRow("an earlier version's, yesterday") << true << 1 << 7 << true << "";
    QTest::newRow("an earlier version's, eight days ago")
        << true << 8 << 7 << true << "最近一次备份是 8 天以前 (2026-12-18 18:30) 做的。";
}

// One question at sign-in; its Yes opens 数据备份 at once.
void tst_autobackup::reminderAtSignIn()
{
    QFETCH(bool, admin);
    QFETCH(int, daysAgo);
    QFETCH(int, remindAfter);
    QFETCH(bool, inSettings);
    QFETCH(QString, said);
    TestShop shop;
    shop.addOperator("xiaoli", "pw", false);
    shop.signIn(admin ? "admin" : "xiaoli");
    keep(shop, [&](AutoBackupSettings& a) { a.remindAfterDays = remindAfter; });
    if (daysAgo != -1 && inSettings) {
        // The QSettings object ends with this block, which writes the value to the file before
        // RemindOfBackup reads it.
        QSettings ini(shop.ctx.settingsFilePath(), QSettings::IniFormat);
        ini.setValue("autoBackup/lastTime", Now.addDays(-daysAgo).toString(Qt::ISODate));
    } else if (daysAgo != -1) {
        RecordBackup(shop.db(), {Now.addDays(-daysAgo), 1, "b.baf", ThisComputer(), false});
    }
    QString opened;
    // Set up before the call, because Yes opens a modal window inside RemindOfBackup; without this
    // nobody would close it.
    WhenModalOpens<QDialog>([&](QDialog& window) {
        opened = window.objectName();
        window.close();
    });
    RemindOfBackup(shop.ctx, nullptr, Now);
    if (said.isEmpty()) {
        QVERIFY(shop.dialogs.shown.isEmpty());
        // Leaves time for a window opened late to show itself before opened is compared.
        QTest::qWait(50);
        QCOMPARE(opened, QString());
        return;
    }
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown[0].text, said + QStringLiteral("\n现在就做一次数据备份吗?"));
    QCOMPARE(shop.dialogs.shown[0].buttons, MessageButtons::YesNo);
    QCOMPARE(opened, QStringLiteral("frmbeifen"));
}

// 数据恢复 opens where the automatic backups are, newest first, the program's folder with the
// kept data file beside; a backup from there restores with today's checks and kept copy.
void tst_autobackup::restoreOffersTheAutomaticBackups()
{
    WindowDriver<frmbeifen> d;
    d.shop.addGoods("NZ001", 5, 20);
    const AutoBackupOutcome outcome = RunAutoBackup(jobFor(d.shop));
    QVERIFY2(outcome.done, qPrintable(outcome.skipped));
    // Added after the backup, so the shop has two goods now, and a count of one after the restore
    // shows that the data came from the backup.
    d.shop.addGoods("NZ002", 5, 20);
    d.open();
    d.shop.dialogs.fileNames << outcome.place;
    d.click("cmdhuifu");

    const FileDialogSpec spec = d.shop.dialogs.fileDialogs.last();
    QCOMPARE(spec.folder, folderOf(d.shop));
    QVERIFY(spec.newestFirst);
    QVERIFY(spec.places.contains(d.shop.folder()));
    QVERIFY2(d.shop.dialogs.shown.isEmpty(), qPrintable(d.shop.dialogs.texts().join('\n')));
    QCOMPARE(d.shop.scalar("select count(*) from Huopin").toInt(), 1);
    // The data file the restore replaced is kept beside the new one; a server shop has no such
    // file.
    if (d.shop.ctx.settings.storage() != Storage::Server)
        QVERIFY(QFileInfo::exists(KeptDataFilePath(d.shop.ctx.dataFilePath())));

    // 数据备份 counts as the last backup too.
    d.open();
    // Outside the automatic backups' folder and with a name of the user's choosing.
    const QString manual = QDir(d.shop.folder()).filePath("manual.baf");
    d.shop.dialogs.fileNames << manual;
    d.click("cmdbeifen");
    const std::optional<BackupRecord> last = LastBackup(d.shop.db());
    QVERIFY(last);
    QCOMPARE(last->place, QDir::toNativeSeparators(manual));
    QCOMPARE(last->size, QFileInfo(manual).size());
    QVERIFY(!last->automatic);
    // A backup made by hand does not set the automatic time, so it does not stand in for the daily
    // one.
    QVERIFY(!choicesOf(d.shop).lastAutoTime.isValid());
}

QTEST_MAIN(tst_autobackup)
#include "tst_autobackup.moc"
