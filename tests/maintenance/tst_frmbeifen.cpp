/*
 * Tests backing up and restoring the shop's data file, mostly through the real window with
 * scripted dialogs, and directly through BackUpDataFile and RestoreDataFile where a test needs a
 * second thread, odd file kinds or a failing reopen. A test builds its own shop, queues the dialog
 * answers, clicks, then compares the messages shown, the files' bytes and the rows read over the
 * shop's connection. A backup that succeeds closes the window, so tests that go on to restore open
 * it again first. Answers must be queued before the click that uses them.
 */
#include "DataFileCopy.h"
#include "DbError.h"
#include "FileEvents.h"
#include "FileSizeLimit.h"
#include "Operators.h"
#include "Transaction.h"
#include "WindowDriver.h"
#include "frmbeifen.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The sentence a refused file's message begins with; the specific reason follows it, so tests
// check this start and a fragment of the reason separately.
const QString NotABackup = QStringLiteral("所选文件不是本系统的备份文件,数据未做任何改动。");

// Reads the whole file into memory, so it is not for the huge sparse files below. A failure ends
// the whole run by qFatal, because QVERIFY returns nothing and cannot be used in a function with a
// result.
QByteArray bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// Creates the file or truncates an existing one. A short write counts as a failure too, so a test
// does not go on with half its input.
void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A file of size bytes whose tail beyond content is a hole: costs no disk, reads as zeros.
// False where the file system cannot hold a file that large.
bool writeSparse(const QString& path, const QByteArray& content, qint64 size)
{
    // The content goes in first and the resize then extends the file behind it; the other way
    // round, opening for writing would truncate the file again.
    write(path, content);
    std::error_code ec;
    std::filesystem::resize_file(std::filesystem::path(path.toStdString()), std::uintmax_t(size), ec);
    return !ec;
}

// Reads the page size through a connection of its own, which lasts for this one expression. The
// key is needed because the file cannot be read as a database without it.
qint64 pageSize(const QString& dataFile, const QString& key)
{
    return Database::open(dataFile, key).query(QStringLiteral("PRAGMA page_size")).value(0, 0).toLongLong();
}

// Names in folder left by a copy that did not finish.
QStringList leftovers(const QString& folder)
{
    // Hidden is asked for because QDir otherwise leaves out names starting with a dot on Unix.
    // Folders are not listed, so a staging folder has to be looked for by its own name.
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

// The data management window over a fresh shop, with a folder of its own for backups.
struct Maintenance {
    WindowDriver<frmbeifen> d;
    QTemporaryDir elsewhere;

    // The window is open from the start. After an action that closes it, a test calls d.open()
    // again before the next click.
    Maintenance() { d.open(); }

    QString dataFile() { return d.shop.ctx.dataFilePath(); }
    QString backupPath(const QString& name) { return QDir(elsewhere.path()).filePath(name); }
    // Tells whether the window is still showing, which is how tests tell a finished or cancelled
    // action (closed) from a refused one (still open).
    bool open() { return d.window().isVisible(); }

    // Backs up to name by the window, answering the save dialog with it.
    void backUp(const QString& path)
    {
        // The name is queued before the click because the dialog is asked for while the click is
        // being handled.
        d.shop.dialogs.fileNames << path;
        d.click("cmdbeifen");
    }
    void restore(const QString& path)
    {
        d.shop.dialogs.fileNames << path;
        d.click("cmdhuifu");
    }
    // Counts over the shop's own connection, so after a restore it also proves that this
    // connection was opened again. The table name is pasted into the text, since SQL cannot bind
    // one as a parameter.
    int count(const QString& table)
    {
        return d.shop.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. No state is kept in the class, so the tests do not depend on their order.
class tst_frmbeifen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void dialogsStartInTheProgramFolder_data();
    void dialogsStartInTheProgramFolder();
    void cancelClosesAndCopiesNothing_data();
    void cancelClosesAndCopiesNothing();

    void backupIsAByteCopy_data();
    void backupIsAByteCopy();
    void existingFileAsksFirst_data();
    void existingFileAsksFirst();
    void backupRefused_data();
    void backupRefused();
    void failedCopyLeavesTheExistingFile();
    void backupWhileAnotherProgramBooks();

    void restoreOfMissingNameAsksForAFile();
    void restoreBringsBackThatMoment();
    void keptDataFileBringsItBack();
    void restoreShowsItsProgress_data();
    void restoreShowsItsProgress();
    void restoreRefusesWhatIsNoBackup_data();
    void restoreRefusesWhatIsNoBackup();
    void restoreReadsOnlyRegularFiles_data();
    void restoreReadsOnlyRegularFiles();
    void restoreLargerThanTheFreeSpace();
    void renamesArePutOnDisk_data();
    void renamesArePutOnDisk();
    void staleCopiesAreRemoved_data();
    void staleCopiesAreRemoved();
    void failedReplaceKeepsTheData();
    void reopenFailurePutsThePreviousFileBack();
    void failedPutBackIsNotReportedAsDone();
};

void tst_frmbeifen::initTestCase()
{
    // Qt Test calls this once, before the first test. Some tests compare the system's own error
    // texts in English, such as "Not a directory", so the locale matters to them.
    PinTestLocale();
}

void tst_frmbeifen::dialogsStartInTheProgramFolder_data()
{
    // Each row is a button's object name, so the same test body covers backup and restore.
    QTest::addColumn<QString>("button");
    QTest::newRow("backup") << "cmdbeifen";
    QTest::newRow("restore") << "cmdhuifu";
}

void tst_frmbeifen::dialogsStartInTheProgramFolder()
{
    QFETCH(QString, button);
    Maintenance m;
    // No file name is queued here: what counts is the specification the window passed to the
    // dialog, which the scripted dialogs record.
    m.d.click(button);
    QCOMPARE(m.d.shop.dialogs.fileDialogs.size(), 1);
    const FileDialogSpec spec = m.d.shop.dialogs.fileDialogs[0];
    QCOMPARE(spec.folder, m.d.shop.folder());
    QCOMPARE(spec.filter, QStringLiteral("备份文件(*.baf)"));
    QCOMPARE(spec.title, QString()); // the system's own
    QCOMPARE(spec.defaultSuffix, QString());
    QVERIFY(!spec.confirmOverwrite); // the window asks its own question
}

void tst_frmbeifen::cancelClosesAndCopiesNothing_data()
{
    // Borrows the two button rows. QFETCH finds a column by its name and type, so the column must
    // stay a QString called "button".
    dialogsStartInTheProgramFolder_data();
}

void tst_frmbeifen::cancelClosesAndCopiesNothing()
{
    QFETCH(QString, button);
    Maintenance m;
    // The folder's listing and the data are taken before the click, so that both a new file and a
    // changed byte would show.
    const QStringList before = QDir(m.d.shop.folder()).entryList(QDir::Files);
    const QByteArray data = bytes(m.dataFile());
    // A null string is what a Qt file dialog returns when the user cancels it.
    m.d.shop.dialogs.fileNames << QString();
    m.d.click(button);
    QVERIFY(!m.open());
    QVERIFY(m.d.shop.dialogs.shown.isEmpty());
    QCOMPARE(QDir(m.d.shop.folder()).entryList(QDir::Files), before);
    QCOMPARE(bytes(m.dataFile()), data);
}

void tst_frmbeifen::backupIsAByteCopy_data()
{
    // Names are expected on disk exactly as given: "shop" must not become "shop.baf", and
    // "shop.bak" must keep its extension.
    QTest::addColumn<QString>("name");
    QTest::newRow("offered extension") << "shop.baf";
    QTest::newRow("typed without extension") << "shop";
    QTest::newRow("another extension") << "shop.bak";
    QTest::newRow("chinese name") << "店铺 备份.baf";
}

void tst_frmbeifen::backupIsAByteCopy()
{
    QFETCH(QString, name);
    Maintenance m;
    m.d.shop.addGoods("NZ001", 5, 20);
    const QByteArray data = bytes(m.dataFile()); // before the backup is recorded in it
    m.backUp(m.backupPath(name));
    QVERIFY(!m.open());
    // A successful backup shows no box at all; if one appears, its text becomes the failure
    // message.
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    // The complete listing is compared, so an added extension or a second file beside the backup
    // fails the test as well.
    QCOMPARE(QDir(m.elsewhere.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(bytes(m.backupPath(name)), data);
}

void tst_frmbeifen::existingFileAsksFirst_data()
{
    // The second column holds the expected outcome: whether the target ends up with the data
    // file's bytes.
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("yes replaces and closes") << Answer::Yes << true;
    QTest::newRow("no keeps the file and the window") << Answer::No << false;
}

void tst_frmbeifen::existingFileAsksFirst()
{
    QFETCH(Answer, answer);
    QFETCH(bool, replaced);
    Maintenance m;
    const QString target = m.backupPath("old.baf");
    // Plain text stands for the older backup, since a backup's target is not required to be a
    // database and any change to it is easy to see.
    write(target, "earlier backup");
    m.d.shop.dialogs.answers << answer;
    const QByteArray data = bytes(m.dataFile());
    m.backUp(target);

    // One box in both rows: the question. After Yes the replacement is made without a further
    // message.
    QCOMPARE(m.d.shop.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown asked = m.d.shop.dialogs.shown[0];
    QCOMPARE(asked.title, QStringLiteral("警告"));
    QCOMPARE(asked.text, QStringLiteral("已经存在文件%1，是否替换？").arg(QDir::toNativeSeparators(target)));
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    // With Yes the target equals the data as it was before the click; with No it still holds the
    // 14 bytes written above.
    QCOMPARE(bytes(target), replaced ? data : QByteArray("earlier backup"));
    QCOMPARE(m.open(), !replaced);
    QVERIFY(leftovers(m.elsewhere.path()).isEmpty());
}

void tst_frmbeifen::backupRefused_data()
{
    // The target column is a code that the test turns into a path; reason is a fragment of the
    // expected message. The first two reasons say that data is being written and that the target
    // is the data file itself, the third is the system's text for a path that runs through a
    // regular file.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("transaction open") << "" << "数据正在写入";
    QTest::newRow("onto the data file") << "config.dll" << "数据文件本身";
    QTest::newRow("folder that is a file") << "file/shop.baf" << "Not a directory";
}

// Refusals and copy failures are told in the failure box; the window stays open and the
// data is untouched.
void tst_frmbeifen::backupRefused()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    Maintenance m;
    // Makes "file" a regular file, so that "file/shop.baf" has no folder to go into. It is also
    // the one entry expected in the backup folder at the end of each row.
    write(m.backupPath("file"), "x");
    const QByteArray data = bytes(m.dataFile());
    // An optional, so that the transaction can stay open across the backup in one row, be absent
    // in the others and be ended at a chosen point further down.
    std::optional<Transaction> tx;
    if (target.isEmpty())
        tx.emplace(m.d.shop.db());
    // An empty target becomes shop.baf in the backup folder, "config.dll" becomes the data file's
    // full path, and "file/shop.baf" is used as it stands.
    const QString path = target == "config.dll" ? m.dataFile() : m.backupPath(target.isEmpty() ? "shop.baf" : target);
    m.d.shop.dialogs.answers << Answer::Yes; // to the question about the existing data file
    m.backUp(path);

    // The last box is the refusal; in the data file row the question about replacing an existing
    // file may come before it.
    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains(reason), qPrintable(told.text));
    QVERIFY(m.open());
    // Ends the open transaction, which was not committed, before the file is compared and the
    // connection is used again. In the other rows the optional is empty and this does nothing.
    tx.reset();
    QCOMPARE(bytes(m.dataFile()), data);
    QCOMPARE(QDir(m.elsewhere.path()).entryList(QDir::Files), QStringList{"file"});
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    QCOMPARE(m.count("admin"), 1); // the connection still works
}

void tst_frmbeifen::failedCopyLeavesTheExistingFile()
{
#ifdef Q_OS_UNIX
    Maintenance m;
    const QString target = m.backupPath("old.baf");
    write(target, "earlier backup");
    {
        // A limit on the size of written files stands in for a full disk: the copy breaks off
        // after 4096 bytes. The inner block ends the limit before the checks run.
        const FileSizeLimit diskFull(4096);
        m.backUp(target);
    }
    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains("File too large"), qPrintable(told.text));
    // The copy broke off, yet the older backup is complete. That holds only if the new copy is
    // written under another name and takes the target's place once it is whole.
    QCOMPARE(bytes(target), QByteArray("earlier backup"));
    QVERIFY(leftovers(m.elsewhere.path()).isEmpty());
    QVERIFY(m.open());
#else
    QSKIP("needs a file size limit");
#endif
}

// A second connection commits back to back, each time changing every goods row (and so
// every page of the table) to the next number: a backup is one moment's file, all rows
// with the same number, never one taken half-way through a commit.
void tst_frmbeifen::backupWhileAnotherProgramBooks()
{
    TestShop shop;
    const QString key = shop.ctx.settings.databasePassword;
    {
        // The 300 rows are written in one transaction. Each carries 300 characters of three bytes
        // in UTF-8, about 270 kB together, so the table spans many pages and a copy takes long
        // enough to be overtaken by a commit. All rows start with the number 0, so a backup made
        // before the first round also holds a single number.
        Transaction filling(shop.db());
        for (int i = 0; i < 300; ++i)
            shop.addGoods(QStringLiteral("P%1").arg(i), 0, 1, QString(300, u'长'));
        filling.commit();
    }
    // Opened here and used by the booking thread alone once that has started. It must outlive the
    // thread, which the join below ensures.
    Database other = Database::open(shop.ctx.dataFilePath(), key);
    // Atomic because both threads use it. The failure text needs no such care: the main thread
    // reads it after join, when the writer has ended.
    std::atomic<bool> stop = false;
    QString failure;
    std::thread booking([&] {
        // Errors are caught inside the thread, because an exception leaving a thread's function
        // ends the whole program.
        try {
            for (int round = 1; !stop; ++round) {
                Transaction tx(other);
                // One statement renumbers all rows and is committed as a unit, so at any moment
                // the committed table holds exactly one number.
                other.exec(QStringLiteral("update Huopin set hNum = ?"), {round});
                tx.commit();
            }
        } catch (const DbError& e) {
            failure = e.text();
        }
    });
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath("b.baf");
    QStringList torn;
    // Up to 30 tries, to meet a commit at different points of the copy; the first bad backup ends
    // the loop. From the second try on, b.baf already exists and is replaced.
    for (int i = 0; i < 30 && torn.isEmpty(); ++i) {
        try {
            BackUpDataFile(shop.db(), shop.ctx.dataFilePath(), key, backup);
            const Database copy = Database::open(backup, key);
            // If a copy mixed pages from rounds 7 and 8, this would count 2. A whole copy gives 1,
            // whichever round it caught.
            const int numbers = copy.query(QStringLiteral("select count(distinct hNum) from Huopin")).value(0, 0).toInt();
            if (numbers != 1)
                torn << QStringLiteral("backup %1 holds %2 different rounds").arg(i).arg(numbers);
        } catch (const DbError& e) {
            // Problems are collected rather than checked on the spot: a failing QVERIFY returns
            // from the function, and destroying a thread that was not joined ends the program.
            torn << e.text();
        }
    }
    // The flag must be set before join, or the booking loop would run on and join would wait for
    // ever.
    stop = true;
    booking.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(torn.isEmpty(), qPrintable(torn.join('\n')));
}

void tst_frmbeifen::restoreOfMissingNameAsksForAFile()
{
    Maintenance m;
    const QByteArray data = bytes(m.dataFile());
    // Nothing was created under this name, as when a user types one into the dialog. The window
    // answers with a request to choose a file and stays open.
    m.restore(m.backupPath("typed.baf"));
    QCOMPARE(m.d.shop.dialogs.shown.size(), 1);
    QCOMPARE(m.d.shop.dialogs.shown[0].text, QStringLiteral("请选择文件。"));
    QCOMPARE(m.d.shop.dialogs.shown[0].title, QStringLiteral("警告"));
    QCOMPARE(m.d.shop.dialogs.shown[0].icon, MessageIcon::Exclamation);
    QVERIFY(m.open());
    QCOMPARE(bytes(m.dataFile()), data);
}

void tst_frmbeifen::restoreBringsBackThatMoment()
{
    Maintenance m;
    m.d.shop.addGoods("NZ001", 5, 20);
    // A sale from before the backup, which has to survive the restore; the purchase entered
    // further down must be gone after it.
    m.d.shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum) values ('2026-01-05', 'NZ001', 1)"));
    const QString backup = m.backupPath("moment.baf");
    m.backUp(backup);
    // After the backup: more goods, a purchase, an operator, a changed stock.
    m.d.shop.addGoods("NZ002", 1, 10);
    m.d.shop.db().exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jNum) values ('2026-01-06', 'NZ002', 1)"));
    m.d.shop.db().exec(QStringLiteral("update Huopin set hNum = 99 where hNo = 'NZ001'"));
    m.d.shop.addOperator("xiaoli", "pw", false);
    // Taken after the last change, because the restore is to set aside the data exactly as it
    // stood then.
    const QByteArray replaced = bytes(m.dataFile());
    // Signs an operator in, so that the checks below can show the restore leaves the session as it
    // was.
    m.d.shop.ctx.session = {QStringLiteral("admin"), true};

    auto& again = m.d.open();
    m.restore(backup);
    QVERIFY(!again.isVisible());
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    // Byte equality also shows that the restore writes no record of itself into the restored file.
    QCOMPARE(bytes(m.dataFile()), bytes(backup));
    QCOMPARE(bytes(KeptDataFilePath(m.dataFile())), replaced);
    // One article again, with its stock back at 5 instead of 99; NZ002, the purchase and the
    // operator xiaoli went with the replaced file.
    QCOMPARE(m.count("Huopin"), 1);
    QCOMPARE(m.d.shop.scalar("select hNum from Huopin where hNo = 'NZ001'").toDouble(), 5.0);
    QCOMPARE(m.count("xiaoshoujilu"), 1);
    QCOMPARE(m.count("jinhuojilu"), 0);
    QCOMPARE(OperatorNames(m.d.shop.db()), QStringList{"admin"});
    QCOMPARE(m.d.shop.ctx.session.operatorName, QStringLiteral("admin"));
    QVERIFY(m.d.shop.ctx.session.isAdmin);
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    // The restored data is written to like any other.
    m.d.shop.addGoods("NZ003", 1, 1);
    // NZ001 from the backup and NZ003 added just now: the reopened connection writes to the
    // restored file.
    QCOMPARE(m.count("Huopin"), 2);
}

void tst_frmbeifen::keptDataFileBringsItBack()
{
    Maintenance m;
    // Backed up before any goods exist, so 0 and 1 articles tell the two states apart.
    const QString backup = m.backupPath("empty.baf");
    m.backUp(backup);
    m.d.shop.addGoods("NZ001", 5, 20);
    m.d.open();
    m.restore(backup);
    QCOMPARE(m.count("Huopin"), 0);

    // The mistaken restore undone through the window: the kept file is offered beside the data.
    m.d.open();
    // The chosen file is the very one this restore will overwrite with the current data. It works
    // only if the chosen content is copied before the kept name is reused.
    m.restore(KeptDataFilePath(m.dataFile()));
    QCOMPARE(m.count("Huopin"), 1);
    // The two files have changed places: the data has its article again, and the kept file is now
    // the empty state that the first restore had brought in.
    QCOMPARE(bytes(KeptDataFilePath(m.dataFile())), bytes(backup));
}

void tst_frmbeifen::restoreShowsItsProgress_data()
{
    // The refused row checks that the progress window also goes away when the restore ends in a
    // message.
    QTest::addColumn<bool>("good");
    QTest::newRow("restored") << true;
    QTest::newRow("refused") << false;
}

// The check of a large file takes seconds: the restore keeps a progress window drawn while it
// copies and checks, and it is gone before anything is said.
void tst_frmbeifen::restoreShowsItsProgress()
{
    QFETCH(bool, good);
    Maintenance m;
    const QString backup = m.backupPath("b.baf");
    if (good)
        m.backUp(backup);
    else
        write(backup, QByteArray(4096, 'x'));
    m.d.open();
    m.restore(backup);

    // One progress window in both rows, and it is closed by the time the click returns.
    QCOMPARE(m.d.shop.dialogs.progresses.size(), 1);
    const ScriptedDialogs::Watched progress = m.d.shop.dialogs.progresses[0];
    QCOMPARE(progress.spec.title, QStringLiteral("数据恢复"));
    // The window asks for a delay of half a second, so that a short restore does not flash a
    // progress box.
    QCOMPARE(progress.spec.showAfterMs, 500);
    QVERIFY(!progress.open);
    // Steps are required of the good file only; the test leaves open how far the check of a
    // refused one gets.
    if (good)
        QVERIFY(progress.steps > 0);
    QCOMPARE(m.d.shop.dialogs.shown.size(), good ? 0 : 1);
    // The refusal must not appear on top of a progress window that is still open.
    if (!good)
        QVERIFY(!m.d.shop.dialogs.shown[0].overProgress);
}

void tst_frmbeifen::restoreRefusesWhatIsNoBackup_data()
{
    // The reason is a fragment of the message: 密码 for the password, 数据表 for the tables, 损坏 for
    // damage. An empty file is refused for its tables, because SQLite takes a file of zero bytes
    // as a valid database with nothing in it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << "text" << "密码";
    QTest::newRow("empty file") << "empty" << "数据表";
    QTest::newRow("truncated to half") << "half" << "损坏";
    QTest::newRow("last page cut short") << "short" << "损坏";
    QTest::newRow("another installation") << "other" << "另一套安装";
    QTest::newRow("newer schema version") << "newer" << "较新版本";
    QTest::newRow("other tables") << "tables" << "数据表";
    QTest::newRow("one byte appended") << "junk 1" << "损坏";
    QTest::newRow("half a page appended") << "junk 0.5" << "损坏";
    QTest::newRow("one page appended") << "junk 1p" << "损坏";
    QTest::newRow("five pages appended") << "junk 5p" << "损坏";
    QTest::newRow("sparse tail of 1.5 GiB") << "sparse tail" << "损坏";
    QTest::newRow("sparse file of 8 GiB") << "sparse" << "密码";
}

void tst_frmbeifen::restoreRefusesWhatIsNoBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Maintenance m;
    // With the 200 articles below this makes the 201 that must still be there at the end.
    m.d.shop.addGoods("NZ001", 5, 20);
    {
        Transaction filling(m.d.shop.db());
        for (int i = 0; i < 200; ++i) // a file of some pages, so that a cut loses records
            m.d.shop.addGoods(QStringLiteral("P%1").arg(i), 1, 1, QString(200, u'长'));
        filling.commit();
    }
    const QString chosen = m.backupPath("chosen.baf");
    const QString key = m.d.shop.ctx.settings.databasePassword;
    if (kind == "text") {
        // Begins like an unencrypted SQLite file, so a look at the first bytes alone would take it
        // for a database.
        write(chosen, "SQLite format 3\nnot really\n");
    } else if (kind == "empty") {
        write(chosen, {});
    } else if (kind == "half" || kind == "short") {
        const QByteArray data = bytes(m.dataFile());
        // Half the file loses whole pages; dropping 100 bytes leaves the last page incomplete.
        write(chosen, data.left(kind == "half" ? data.size() / 2 : data.size() - 100));
    } else if (kind.startsWith("junk")) {
        // With pages of 4096 bytes, "junk 1" appends 1 byte, "junk 0.5" 2048 and "junk 5p" 20480.
        // Whole pages are the harder case, since the file's length is still a multiple of the page
        // size.
        const qint64 page = pageSize(m.dataFile(), key);
        const QString amount = kind.mid(5);
        const qint64 extra = amount == "1" ? 1 : amount == "0.5" ? page / 2 : page * amount.chopped(1).toInt();
        write(chosen, bytes(m.dataFile()) + QByteArray(extra, '\x5a'));
    } else if (kind == "sparse tail") {
        const QByteArray data = bytes(m.dataFile());
        // 3 shifted left by 29 is 1,610,612,736 bytes, or 1.5 GiB, of zeros behind a complete data
        // file.
        QVERIFY(writeSparse(chosen, data, data.size() + (qint64(3) << 29)));
    } else if (kind == "sparse") {
        // No content at all, so all 8 GiB read as zeros.
        QVERIFY(writeSparse(chosen, {}, qint64(8) << 30));
    } else if (kind == "other") {
        TestShop other;
        // The bytes are copied out while the second shop still exists; the chosen file does not
        // depend on it afterwards.
        write(chosen, bytes(other.ctx.dataFilePath()));
    } else if (kind == "newer") {
        write(chosen, bytes(m.dataFile()));
        // The connection is a temporary and closes at the end of this statement, so the new
        // version number is in the file before its bytes are read below.
        Database::open(chosen, key).exec(QStringLiteral("PRAGMA user_version = 99"));
    } else {
        // Right key and an accepted version number, but a single table with a single column, so
        // that the refusal comes from the check of the tables.
        Database db = Database::create(chosen, key);
        db.exec(QStringLiteral("create table Huopin (ID integer primary key)"));
        db.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    const QByteArray data = bytes(m.dataFile());
    // Sparse files are not read, which would take gigabytes of memory. For them, and for the empty
    // file, the size compared below has to do.
    const QByteArray chosenBytes = kind.startsWith("sparse") ? QByteArray() : bytes(chosen);
    const qint64 chosenSize = QFileInfo(chosen).size();
    m.restore(chosen);

    QCOMPARE(m.d.shop.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown[0];
    QCOMPARE(told.title, QStringLiteral("警告"));
    QCOMPARE(told.icon, MessageIcon::Exclamation);
    QVERIFY2(told.text.startsWith(NotABackup) && told.text.contains(reason), qPrintable(told.text));
    QVERIFY(m.open());
    QCOMPARE(bytes(m.dataFile()), data);
    if (!chosenBytes.isEmpty())
        QCOMPARE(bytes(chosen), chosenBytes);
    QCOMPARE(QFileInfo(chosen).size(), chosenSize);
    // A kept file would mean the swap had begun; a refused file must be turned down before that.
    QVERIFY(!QFile::exists(KeptDataFilePath(m.dataFile())));
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    QCOMPARE(m.count("Huopin"), 201);
}

void tst_frmbeifen::restoreReadsOnlyRegularFiles_data()
{
#ifdef Q_OS_UNIX
    // "link " followed by a path or by "fifo" makes a symbolic link, so the check has to look at
    // what the link leads to and not at the link itself.
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("link to a fifo") << "link fifo";
    QTest::newRow("link to /dev/zero") << "link /dev/zero";
    QTest::newRow("folder") << "folder";
#endif
}

// Names the window's own test never lets through, as the setup tool or a script may hand
// them over: none is read (a FIFO would be waited on for ever, /dev/zero copied until the
// disk is full), the connection is never closed and the data file stays as it was.
void tst_frmbeifen::restoreReadsOnlyRegularFiles()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    TestShop shop;
    shop.addGoods("NZ001", 5, 20);
    QTemporaryDir elsewhere;
    const QString fifo = QDir(elsewhere.path()).filePath("fifo");
    // Made for every row, though the folder and /dev/zero rows leave it unused. Nothing opens it
    // for writing, so a reader would block.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString chosen = QDir(elsewhere.path()).filePath("chosen.baf");
    // For "link /dev/zero", mid(5) drops "link " and leaves the device's path; "link fifo" points
    // to the FIFO made above.
    if (kind == "fifo")
        QVERIFY(QFile::rename(fifo, chosen));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(chosen));
    else
        QVERIFY(QFile::link(kind == "link fifo" ? fifo : kind.mid(5), chosen));
    const QByteArray data = bytes(shop.ctx.dataFilePath());
    int closed = 0;
    // The first function closes the shop's connection and the second opens it again. Here the
    // first merely counts its calls, so a restore that went too far shows up without disturbing
    // the shop.
    const Reconnect connection{[&] { ++closed; }, [] {}};
    const RestoreResult result
        = RestoreDataFile(chosen, shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, connection);

    // A refused file comes back as a result with a problem text; failures of the restore itself
    // are thrown as DbError, as the last two tests show.
    QVERIFY(!result.restored);
    QCOMPARE(result.problem, QStringLiteral("它不是一个普通文件。"));
    QCOMPARE(closed, 0);
    QCOMPARE(bytes(shop.ctx.dataFilePath()), data);
    QVERIFY(leftovers(shop.folder()).isEmpty());
#else
    QSKIP("FIFOs and devices are POSIX files");
#endif
}

// A file larger than the data folder can take is refused before a byte is copied.
void tst_frmbeifen::restoreLargerThanTheFreeSpace()
{
    Maintenance m;
    const QString chosen = m.backupPath("huge.baf");
    // Asks for the space available on the data folder's file system, as that is where the restore
    // makes its copy.
    const std::uintmax_t free = std::filesystem::space(std::filesystem::path(m.d.shop.folder().toStdString())).available;
    // 1 GiB more than is free, so that small changes on the disk during the test do not matter.
    // The file starts with real data, and its size is what has to stop the restore.
    if (!writeSparse(chosen, bytes(m.dataFile()), qint64(free) + (qint64(1) << 30)))
        QSKIP("the file system holds no file larger than its free space");
    const QByteArray data = bytes(m.dataFile());
    m.restore(chosen);

    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    // The failure box, not the warning about a file that is no backup: the message speaks of
    // missing space and says that the existing data is unchanged.
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains("原有数据没有改动") && told.text.contains("空间不足"), qPrintable(told.text));
    QCOMPARE(bytes(m.dataFile()), data);
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    QVERIFY(m.open());
    QCOMPARE(m.count("admin"), 1);
}

void tst_frmbeifen::renamesArePutOnDisk_data()
{
    dialogsStartInTheProgramFolder_data();
}

// A backup or restore done survives a power cut: each rename is followed by a sync of its folder.
void tst_frmbeifen::renamesArePutOnDisk()
{
    QFETCH(QString, button);
    if (!FileEvents::available())
        QSKIP("file calls are recorded on Linux only");
    Maintenance m;
    const QString backup = m.backupPath("b.baf");
    // A restore needs a backup to read, and making it closes the window. This happens before the
    // recording starts, so its renames are not among the events.
    if (button == "cmdhuifu") {
        m.backUp(backup);
        m.d.open();
    }
    FileEvents::start();
    button == "cmdhuifu" ? m.restore(backup) : m.backUp(backup);
    const QStringList events = FileEvents::stop();

    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    const QString target = button == "cmdhuifu" ? m.dataFile() : backup;
    // An event is one line of tab-separated fields, with the new name last. The path is escaped
    // because its dots would match any character; exactly one rename must end at the target.
    QVERIFY2(events.filter(QRegularExpression(QStringLiteral("^rename\t.*\t") + QRegularExpression::escape(target) + u'$'))
                 .size() == 1,
             qPrintable(events.join('\n')));
    QString unsynced;
    QVERIFY2(FileEvents::everyRenameSynced(events, &unsynced), qPrintable(unsynced));
}

void tst_frmbeifen::staleCopiesAreRemoved_data()
{
    // A removed file has the program's mark, six characters and .tmp at its end, whatever name
    // comes before. A restore also removes the earlier form without the mark, but only after the
    // names of the data file and of the kept file. Names outside these forms stay, since they may
    // be the user's own.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("held"); // by a program still at work on it
    QTest::addColumn<bool>("removed");
    QTest::newRow("backup: its own") << "cmdbeifen" << "b.baf.kestrova-a1B2c3.tmp" << false << true;
    QTest::newRow("backup: another name's") << "cmdbeifen" << "old.kestrova-Zz09ab.tmp" << false << true;
    QTest::newRow("backup: one at work") << "cmdbeifen" << "b.baf.kestrova-a1B2c3.tmp" << true << false;
    QTest::newRow("backup: not ours") << "cmdbeifen" << "notes.a1B2c3.tmp" << false << false;
    QTest::newRow("restore: its own") << "cmdhuifu" << "config.dll.kestrova-a1B2c3.tmp" << false << true;
    QTest::newRow("restore: earlier naming") << "cmdhuifu" << "config.dll.a1B2c3.tmp" << false << true;
    QTest::newRow("restore: kept file's") << "cmdhuifu" << "config-before-restore.baf.a1B2c3.tmp" << false << true;
    QTest::newRow("restore: one at work") << "cmdhuifu" << "config.dll.kestrova-a1B2c3.tmp" << true << false;
    QTest::newRow("restore: not ours") << "cmdhuifu" << "shop.a1B2c3.tmp" << false << false;
    // A server's backup or restore stages its file in a folder of ours (a trailing "/" here).
    QTest::newRow("backup: a staging folder") << "cmdbeifen" << ".kestrova-a1B2c3/" << false << true;
    QTest::newRow("backup: a staging folder at work") << "cmdbeifen" << ".kestrova-a1B2c3/" << true << false;
    QTest::newRow("restore: a staging folder") << "cmdhuifu" << ".kestrova-a1B2c3/" << false << true;
    QTest::newRow("backup: a folder not ours") << "cmdbeifen" << ".kestrova-notes/" << false << false;
}

// What a copy killed half-way left (a whole copy of the data) goes with the next backup
// (beside its target) or restore (in the data folder), unless a running program holds it.
void tst_frmbeifen::staleCopiesAreRemoved()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(bool, held);
    QFETCH(bool, removed);
#ifdef Q_OS_UNIX
    Maintenance m;
    const QString backup = m.backupPath("b.baf");
    // Made before the stale copy is planted: it gives the restore something to read, and a later
    // backup into this folder would already have cleaned up.
    m.backUp(backup);
    m.d.open();
    // Cleaning is done where the new copy is written: beside the target for a backup, beside the
    // data file for a restore.
    const QString folder = button == "cmdhuifu" ? m.d.shop.folder() : m.elsewhere.path();
    const bool isFolder = name.endsWith(u'/');
    const QString stale = QDir(folder).filePath(isFolder ? name.chopped(1) : name);
    if (isFolder)
        QVERIFY(QDir(folder).mkdir(name.chopped(1)));
    write(isFolder ? QDir(stale).filePath("backup.baf") : stale, bytes(m.dataFile()));
    // flock belongs to the open file and not to the process, so this lock is respected even though
    // the test and the window share one process. It also works on a folder opened for reading.
    const int holder = held ? ::open(QFile::encodeName(stale).constData(), O_RDONLY) : -1;
    if (held)
        QCOMPARE(::flock(holder, LOCK_EX), 0);
    // The backup goes to a new name, c.baf, because b.baf exists and would bring up the question
    // about replacing it.
    button == "cmdhuifu" ? m.restore(backup) : m.backUp(m.backupPath("c.baf"));
    if (held)
        ::close(holder);

    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(QFileInfo::exists(stale), !removed);
    // The list holds files only, so for folder rows the check above is the whole answer.
    if (!isFolder)
        QCOMPARE(leftovers(folder), removed ? QStringList() : QStringList{name});
#else
    QSKIP("a copy at work is told by a POSIX lock");
#endif
}

// The swap fails once the connection is closed (here the kept name is taken by a folder):
// the data file stays as it was and is opened again.
void tst_frmbeifen::failedReplaceKeepsTheData()
{
    Maintenance m;
    const QString backup = m.backupPath("small.baf");
    m.backUp(backup);
    m.d.shop.addGoods("NZ001", 5, 20);
    const QByteArray data = bytes(m.dataFile());
    const QString kept = KeptDataFilePath(m.dataFile());
    // The kept name becomes a folder with something in it: a file cannot be renamed onto it, nor
    // can it be removed as an empty folder.
    QVERIFY(QDir().mkpath(QDir(kept).filePath("inside")));
    m.d.open();
    m.restore(backup);

    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    // The message names the path that was in the way, so that the operator can clear it.
    QVERIFY2(told.text.contains("原有数据没有改动") && told.text.contains(QDir::toNativeSeparators(kept)),
             qPrintable(told.text));
    QCOMPARE(bytes(m.dataFile()), data);
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    // The backup has no goods and the current data has one, so 1 shows that the original file is
    // the one that was opened again.
    QCOMPARE(m.count("Huopin"), 1);
    QVERIFY(m.open());
}

void tst_frmbeifen::reopenFailurePutsThePreviousFileBack()
{
    TestShop shop;
    shop.addGoods("NZ001", 5, 20);
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath("b.baf");
    BackUpDataFile(shop.db(), shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, backup);
    // Added after the backup, so the number of goods tells which file is open: 2 in the previous
    // data, 1 in the backup.
    shop.addGoods("NZ002", 5, 20);
    const QByteArray data = bytes(shop.ctx.dataFilePath());

    int opened = 0;
    const Reconnect connection{[&] { shop.ctx.closeDatabase(); },
                               [&] {
                                   // The first opening, of the restored file, fails; the second
                                   // goes through and opens whatever file is then in place.
                                   if (++opened == 1)
                                       throw DbError(QStringLiteral("disk I/O error"));
                                   shop.ctx.reopenDatabase();
                               }};
    try {
        RestoreDataFile(backup, shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, connection);
        // Reached only if RestoreDataFile returns normally, which would hide the failure from its
        // caller.
        QFAIL("the failure was not reported");
    } catch (const DbError& e) {
        // The message must carry both facts: that the previous file was put back, and the error
        // that made it necessary.
        QVERIFY2(e.text().contains("已放回") && e.text().contains("disk I/O error"), qPrintable(e.text()));
    }
    // Once for the restored file and once for the previous one; a third opening would mean a retry
    // that nobody asked for.
    QCOMPARE(opened, 2);
    QCOMPARE(bytes(shop.ctx.dataFilePath()), data);
    QCOMPARE(shop.scalar("select count(*) from Huopin").toInt(), 2);
}

// The previous data file cannot go back (here: it is gone): the operator is told so, and
// which data is open now, never that it was put back.
void tst_frmbeifen::failedPutBackIsNotReportedAsDone()
{
    TestShop shop;
    shop.addGoods("NZ001", 5, 20);
    QTemporaryDir elsewhere;
    const QString backup = QDir(elsewhere.path()).filePath("b.baf");
    BackUpDataFile(shop.db(), shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, backup);
    shop.addGoods("NZ002", 5, 20);

    int opened = 0;
    const Reconnect connection{[&] { shop.ctx.closeDatabase(); },
                               [&] {
                                   if (++opened == 1) {
                                       // At this moment the swap is done and the previous data
                                       // exists under the kept name alone. Removing it leaves
                                       // nothing to put back.
                                       QFile::remove(KeptDataFilePath(shop.ctx.dataFilePath()));
                                       throw DbError(QStringLiteral("disk I/O error"));
                                   }
                                   shop.ctx.reopenDatabase();
                               }};
    try {
        RestoreDataFile(backup, shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, connection);
        QFAIL("the failure was not reported");
    } catch (const DbError& e) {
        // 已放回 is the phrase the test before this one requires; here it would tell the operator
        // something untrue.
        QVERIFY2(!e.text().contains("已放回"), qPrintable(e.text()));
        QVERIFY2(e.text().contains("没能放回") && e.text().contains("现在打开的是恢复后的数据")
                     && e.text().contains("disk I/O error"),
                 qPrintable(e.text()));
    }
    // The second opening is of the restored file, which stays in place because the previous one is
    // gone.
    QCOMPARE(opened, 2);
    QCOMPARE(shop.scalar("select count(*) from Huopin").toInt(), 1); // the backup's, as the operator was told
}

// Supplies main() with the application object that windows need. The moc file is included after it
// because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(tst_frmbeifen)
#include "tst_frmbeifen.moc"
