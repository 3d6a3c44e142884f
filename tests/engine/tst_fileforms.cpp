#include "sqlcipher/CipherForm.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFixtures.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <QTemporaryDir>
#include <QTest>

// Files of either engine version open on the engine this build uses, and the files it
// writes open on SQLCipher 3 too, so a shop can move between machines in both directions.
class tst_fileforms : public QObject {
    Q_OBJECT
private slots:
    void olderInstallationReadsBack_data();
    void olderInstallationReadsBack();
    void newFileOpensOnVersion3_data();
    void newFileOpensOnVersion3();
    void failedOpeningChangesNothing_data();
    void failedOpeningChangesNothing();
    void fileInVersion4Format();
};

namespace {

const QString hexKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

QString keyOf(const QTemporaryDir& dir)
{
    return Settings::loadRequiringPassword(dir.filePath(Settings::fileName())).databasePassword;
}

QVariant scalar(const Database& db, const QString& sql)
{
    return db.query(sql).value(0, 0);
}

// The state a power cut leaves in the middle of a large booking: pages of the unfinished
// transaction already in file, the pages they replace in its rollback journal.
void leaveHotJournal(const QString& file, const QString& key)
{
    const QString work = file + QStringLiteral(".work");
    QVERIFY(QFile::copy(file, work));
    Database db = Database::open(work, key);
    db.exec(QStringLiteral("PRAGMA cache_size = 10")); // spills to the file long before the commit
    Transaction tx(db);
    for (int i = 0; i < 300; ++i)
        db.exec(QStringLiteral("insert into Huopin (hNo, hName) values (?, ?)"), {QStringLiteral("HJ%1").arg(i), QString(500, u'长')});
    QVERIFY(QFile::exists(work + QStringLiteral("-journal")));
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::copy(work, file));
    QVERIFY(QFile::copy(work + QStringLiteral("-journal"), file + QStringLiteral("-journal")));
}

} // namespace

void tst_fileforms::olderInstallationReadsBack_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("raw key") << "sqlcipher3-shop/raw";
    QTest::newRow("passphrase key") << "sqlcipher3-shop/passphrase";
}

// Made by the 3.4.1 build: goods, records and operators read back, and after a write here
// (and the one-time re-key of a passphrase file) SQLCipher 3 still reads it.
void tst_fileforms::olderInstallationReadsBack()
{
    QFETCH(QString, fixture);
    QTemporaryDir dir;
    const QString file = CopyFixture(fixture, dir.path());
    const QString key = keyOf(dir);
    {
        Database db = OpenDataFile(file, key);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from Huopin")).toInt(), 12);
        const ResultSet goods = db.query(QStringLiteral("select hNo, hName, hNum, hRukujia from Huopin order by ID limit 1"));
        QCOMPARE(goods.value(0, 0).toString(), QStringLiteral("NZ001"));
        QCOMPARE(goods.value(0, 1).toString(), QStringLiteral("纯棉短袖T恤"));
        QCOMPARE(goods.value(0, 2).toDouble(), 28.0);
        QCOMPARE(goods.value(0, 3).toDouble(), 35.0);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from xiaoshoujilu")).toInt(), 12);
        QCOMPARE(scalar(db, QStringLiteral("select round(total(xLirun), 2) from xiaoshoujilu")).toDouble(), 5568.9);
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from jinhuojilu")).toInt(), 24);
        const ResultSet operators = db.query(QStringLiteral("select caozuoyuan, isguanli from admin order by ID"));
        QCOMPARE(operators.recordCount(), 2);
        QCOMPARE(operators.value(0, 0).toString(), QStringLiteral("店主"));
        QCOMPARE(operators.value(0, 1).toBool(), true);
        QCOMPARE(operators.value(1, 0).toString(), QStringLiteral("xiaoli"));
        QCOMPARE(operators.value(1, 1).toBool(), false);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA page_size")).toInt(), 1024); // an opening never changes the form
        db.exec(QStringLiteral("update Huopin set hBak = 'moved' where hNo = 'NZ001'"));
    }
    QCOMPARE(ReadByVersion3(file, key, 1024, QStringLiteral("select hBak from Huopin where hNo = 'NZ001'")),
             QStringLiteral("moved"));
}

void tst_fileforms::newFileOpensOnVersion3_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("raw key") << hexKey;
    QTest::newRow("passphrase") << "key-1";
}

void tst_fileforms::newFileOpensOnVersion3()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.dll"));
    {
        Database db = Database::create(file, key);
        CreateSchema(db);
        db.exec(QStringLiteral("insert into Huopin (hNo, hName) values ('A1', '衬衫')"));
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA page_size")).toInt(), 4096);
    }
    QCOMPARE(ReadByVersion3(file, key, 4096, QStringLiteral("select hNo, hName from Huopin")), QStringLiteral("A1|衬衫"));
    QCOMPARE(scalar(OpenDataFile(file, key), QStringLiteral("select hName from Huopin")).toString(), QStringLiteral("衬衫"));
}

void tst_fileforms::failedOpeningChangesNothing_data()
{
    QTest::addColumn<bool>("older"); // the 3.4.1 build's 1 KiB file, else a new one
    QTest::addColumn<bool>("rightKey");
    QTest::addColumn<bool>("hotJournal");
    QTest::newRow("new file, wrong key") << false << false << false;
    QTest::newRow("older file, wrong key") << true << false << false;
    QTest::newRow("new file, wrong key, hot journal") << false << false << true;
    QTest::newRow("older file, wrong key, hot journal") << true << false << true;
    QTest::newRow("new file, hot journal") << false << true << true;
    QTest::newRow("older file, hot journal") << true << true << true;
}

// A form that does not fit is tried on its own connection and leaves the file as it was; a
// hot journal is rolled back as the engine always does, never played into the wrong form.
void tst_fileforms::failedOpeningChangesNothing()
{
    QFETCH(bool, older);
    QFETCH(bool, rightKey);
    QFETCH(bool, hotJournal);
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("config.dll"));
    QString key = hexKey;
    if (older) {
        CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
        key = keyOf(dir);
    } else {
        Database db = Database::create(file, key);
        CreateSchema(db);
    }
    const QByteArray before = FileBytes(file);
    const int goods = scalar(Database::open(file, key), QStringLiteral("select count(*) from Huopin")).toInt();
    if (hotJournal) {
        leaveHotJournal(file, key);
        QVERIFY(FileBytes(file) != before);
    }
    try {
        Database::open(file, rightKey ? key : QString(key).replace(0, 1, u'f'));
        QVERIFY(rightKey);
    } catch (const DbError& e) {
        QVERIFY(!rightKey);
        QVERIFY(e.isNotADatabase());
    }
    if (!hotJournal)
        QCOMPARE(FileBytes(file), before);
    const Database db = Database::open(file, key);
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from Huopin")).toInt(), goods);
    QCOMPARE(scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QVERIFY(!QFile::exists(file + QStringLiteral("-journal")));
}

// SQLCipher 4 reads a file in its own format; SQLCipher 3 never can, and says what may be
// the matter without touching the file.
void tst_fileforms::fileInVersion4Format()
{
    QTemporaryDir dir;
    const QString file = CopyFixture(QStringLiteral("sqlcipher4-file"), dir.path());
    const QString key = keyOf(dir);
    const QByteArray before = FileBytes(file);
    if (CipherMajorVersion() >= 4) {
        QCOMPARE(scalar(Database::open(file, key), QStringLiteral("select x from t")).toString(),
                 QStringLiteral("written by SQLCipher 4"));
        return;
    }
    try {
        OpenDataFile(file, key);
        QFAIL("opened");
    } catch (const DbError& e) {
        QVERIFY(e.isNotADatabase());
        QVERIFY2(e.text().contains(QStringLiteral("较新版本的数据库引擎")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("没有任何改动")), qPrintable(e.text()));
    }
    QCOMPARE(FileBytes(file), before);
}

QTEST_GUILESS_MAIN(tst_fileforms)
#include "tst_fileforms.moc"
