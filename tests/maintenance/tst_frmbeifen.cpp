#include "DataFileCopy.h"
#include "DbError.h"
#include "Operators.h"
#include "Transaction.h"
#include "WindowDriver.h"
#include "frmbeifen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

const QString NotABackup = QStringLiteral("所选文件不是本系统的备份文件,数据未做任何改动。");

QByteArray bytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Names in folder left by a copy that did not finish.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
}

#ifdef Q_OS_UNIX
// No file of this process may grow beyond limit while it lives: a full disk, as the copy sees it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 limit)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit tight = saved_;
        tight.rlim_cur = rlim_t(limit);
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};
#endif

// The data management window over a fresh shop, with a folder of its own for backups.
struct Maintenance {
    WindowDriver<frmbeifen> d;
    QTemporaryDir elsewhere;

    Maintenance() { d.open(); }

    QString dataFile() { return d.shop.ctx.dataFilePath(); }
    QString backupPath(const QString& name) { return QDir(elsewhere.path()).filePath(name); }
    bool open() { return d.window().isVisible(); }

    // Backs up to name by the window, answering the save dialog with it.
    void backUp(const QString& path)
    {
        d.shop.dialogs.fileNames << path;
        d.click("cmdbeifen");
    }
    void restore(const QString& path)
    {
        d.shop.dialogs.fileNames << path;
        d.click("cmdhuifu");
    }
    int count(const QString& table)
    {
        return d.shop.scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
};

} // namespace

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

    void restoreOfMissingNameAsksForAFile();
    void restoreBringsBackThatMoment();
    void keptDataFileBringsItBack();
    void restoreRefusesWhatIsNoBackup_data();
    void restoreRefusesWhatIsNoBackup();
    void failedReplaceKeepsTheData();
    void reopenFailurePutsThePreviousFileBack();
};

void tst_frmbeifen::initTestCase()
{
    PinTestLocale();
}

void tst_frmbeifen::dialogsStartInTheProgramFolder_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("backup") << "cmdbeifen";
    QTest::newRow("restore") << "cmdhuifu";
}

void tst_frmbeifen::dialogsStartInTheProgramFolder()
{
    QFETCH(QString, button);
    Maintenance m;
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
    dialogsStartInTheProgramFolder_data();
}

void tst_frmbeifen::cancelClosesAndCopiesNothing()
{
    QFETCH(QString, button);
    Maintenance m;
    const QStringList before = QDir(m.d.shop.folder()).entryList(QDir::Files);
    const QByteArray data = bytes(m.dataFile());
    m.d.shop.dialogs.fileNames << QString();
    m.d.click(button);
    QVERIFY(!m.open());
    QVERIFY(m.d.shop.dialogs.shown.isEmpty());
    QCOMPARE(QDir(m.d.shop.folder()).entryList(QDir::Files), before);
    QCOMPARE(bytes(m.dataFile()), data);
}

void tst_frmbeifen::backupIsAByteCopy_data()
{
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
    m.backUp(m.backupPath(name));
    QVERIFY(!m.open());
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(QDir(m.elsewhere.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(bytes(m.backupPath(name)), bytes(m.dataFile()));
}

void tst_frmbeifen::existingFileAsksFirst_data()
{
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
    write(target, "earlier backup");
    m.d.shop.dialogs.answers << answer;
    m.backUp(target);

    QCOMPARE(m.d.shop.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown asked = m.d.shop.dialogs.shown[0];
    QCOMPARE(asked.title, QStringLiteral("警告"));
    QCOMPARE(asked.text, QStringLiteral("已经存在文件%1，是否替换？").arg(QDir::toNativeSeparators(target)));
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    QCOMPARE(bytes(target), replaced ? bytes(m.dataFile()) : QByteArray("earlier backup"));
    QCOMPARE(m.open(), !replaced);
    QVERIFY(leftovers(m.elsewhere.path()).isEmpty());
}

void tst_frmbeifen::backupRefused_data()
{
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
    write(m.backupPath("file"), "x");
    const QByteArray data = bytes(m.dataFile());
    std::optional<Transaction> tx;
    if (target.isEmpty())
        tx.emplace(m.d.shop.db());
    const QString path = target == "config.dll" ? m.dataFile() : m.backupPath(target.isEmpty() ? "shop.baf" : target);
    m.d.shop.dialogs.answers << Answer::Yes; // to the question about the existing data file
    m.backUp(path);

    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains(reason), qPrintable(told.text));
    QVERIFY(m.open());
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
        const FileSizeLimit diskFull(4096);
        m.backUp(target);
    }
    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains("File too large"), qPrintable(told.text));
    QCOMPARE(bytes(target), QByteArray("earlier backup"));
    QVERIFY(leftovers(m.elsewhere.path()).isEmpty());
    QVERIFY(m.open());
#else
    QSKIP("needs a file size limit");
#endif
}

void tst_frmbeifen::restoreOfMissingNameAsksForAFile()
{
    Maintenance m;
    const QByteArray data = bytes(m.dataFile());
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
    m.d.shop.db().exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum) values ('2026-01-05', 'NZ001', 1)"));
    const QString backup = m.backupPath("moment.baf");
    m.backUp(backup);
    // After the backup: more goods, a purchase, an operator, a changed stock.
    m.d.shop.addGoods("NZ002", 1, 10);
    m.d.shop.db().exec(QStringLiteral("insert into jinhuojilu (jshijian, jNo, jNum) values ('2026-01-06', 'NZ002', 1)"));
    m.d.shop.db().exec(QStringLiteral("update Huopin set hNum = 99 where hNo = 'NZ001'"));
    m.d.shop.addOperator("xiaoli", "pw", false);
    const QByteArray replaced = bytes(m.dataFile());
    m.d.shop.ctx.session = {QStringLiteral("admin"), true};

    auto& again = m.d.open();
    m.restore(backup);
    QVERIFY(!again.isVisible());
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(bytes(m.dataFile()), bytes(backup));
    QCOMPARE(bytes(KeptDataFilePath(m.dataFile())), replaced);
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
    QCOMPARE(m.count("Huopin"), 2);
}

void tst_frmbeifen::keptDataFileBringsItBack()
{
    Maintenance m;
    const QString backup = m.backupPath("empty.baf");
    m.backUp(backup);
    m.d.shop.addGoods("NZ001", 5, 20);
    m.d.open();
    m.restore(backup);
    QCOMPARE(m.count("Huopin"), 0);

    // The mistaken restore undone through the window: the kept file is offered beside the data.
    m.d.open();
    m.restore(KeptDataFilePath(m.dataFile()));
    QCOMPARE(m.count("Huopin"), 1);
    QCOMPARE(bytes(KeptDataFilePath(m.dataFile())), bytes(backup));
}

void tst_frmbeifen::restoreRefusesWhatIsNoBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text file") << "text" << "密码";
    QTest::newRow("empty file") << "empty" << "数据表";
    QTest::newRow("truncated to half") << "half" << "损坏";
    QTest::newRow("last page cut short") << "short" << "损坏";
    QTest::newRow("another installation") << "other" << "另一套安装";
    QTest::newRow("newer schema version") << "newer" << "较新版本";
    QTest::newRow("other tables") << "tables" << "数据表";
}

void tst_frmbeifen::restoreRefusesWhatIsNoBackup()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Maintenance m;
    m.d.shop.addGoods("NZ001", 5, 20);
    for (int i = 0; i < 200; ++i) // a file of some pages, so that a cut loses records
        m.d.shop.addGoods(QStringLiteral("P%1").arg(i), 1, 1, QString(200, u'长'));
    const QString chosen = m.backupPath("chosen.baf");
    const QString key = m.d.shop.ctx.settings.databasePassword;
    if (kind == "text") {
        write(chosen, "SQLite format 3\nnot really\n");
    } else if (kind == "empty") {
        write(chosen, {});
    } else if (kind == "half" || kind == "short") {
        const QByteArray data = bytes(m.dataFile());
        write(chosen, data.left(kind == "half" ? data.size() / 2 : data.size() - 100));
    } else if (kind == "other") {
        TestShop other;
        write(chosen, bytes(other.ctx.dataFilePath()));
    } else if (kind == "newer") {
        write(chosen, bytes(m.dataFile()));
        Database::open(chosen, key).exec(QStringLiteral("PRAGMA user_version = 99"));
    } else {
        Database db = Database::create(chosen, key);
        db.exec(QStringLiteral("create table Huopin (ID integer primary key)"));
        db.exec(QStringLiteral("PRAGMA user_version = 1"));
    }
    const QByteArray data = bytes(m.dataFile());
    const QByteArray chosenBytes = bytes(chosen);
    m.restore(chosen);

    QCOMPARE(m.d.shop.dialogs.shown.size(), 1);
    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown[0];
    QCOMPARE(told.title, QStringLiteral("警告"));
    QCOMPARE(told.icon, MessageIcon::Exclamation);
    QVERIFY2(told.text.startsWith(NotABackup) && told.text.contains(reason), qPrintable(told.text));
    QVERIFY(m.open());
    QCOMPARE(bytes(m.dataFile()), data);
    QCOMPARE(bytes(chosen), chosenBytes);
    QVERIFY(!QFile::exists(KeptDataFilePath(m.dataFile())));
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
    QCOMPARE(m.count("Huopin"), 201);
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
    QVERIFY(QDir().mkpath(QDir(kept).filePath("inside")));
    m.d.open();
    m.restore(backup);

    const ScriptedDialogs::Shown told = m.d.shop.dialogs.shown.last();
    QCOMPARE(told.title, QStringLiteral("Kestrova"));
    QVERIFY2(told.text.contains("原有数据没有改动") && told.text.contains(QDir::toNativeSeparators(kept)),
             qPrintable(told.text));
    QCOMPARE(bytes(m.dataFile()), data);
    QVERIFY(leftovers(m.d.shop.folder()).isEmpty());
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
    shop.addGoods("NZ002", 5, 20);
    const QByteArray data = bytes(shop.ctx.dataFilePath());

    int opened = 0;
    const Reconnect connection{[&] { shop.ctx.closeDatabase(); },
                               [&] {
                                   if (++opened == 1)
                                       throw DbError(QStringLiteral("disk I/O error"));
                                   shop.ctx.reopenDatabase();
                               }};
    try {
        RestoreDataFile(backup, shop.ctx.dataFilePath(), shop.ctx.settings.databasePassword, connection);
        QFAIL("the failure was not reported");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains("已放回") && e.text().contains("disk I/O error"), qPrintable(e.text()));
    }
    QCOMPARE(opened, 2);
    QCOMPARE(bytes(shop.ctx.dataFilePath()), data);
    QCOMPARE(shop.scalar("select count(*) from Huopin").toInt(), 2);
}

QTEST_MAIN(tst_frmbeifen)
#include "tst_frmbeifen.moc"
