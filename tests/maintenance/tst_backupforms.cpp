/*
 * Takes a data file through backup, loss of its rows and restore, once for an older file and once
 * for a new one. The data row picks how the file comes about; from there both take the same path.
 * The backup must match the file byte for byte, and after the restore the row count must be what
 * it was before, read first through the reopened connection and then by ReadByVersion3.
 */
#include "DataFileCopy.h"
#include "Database.h"
#include "EngineFixtures.h"
#include "Schema.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <QTest>
#include <optional>

// A backup is a copy of the data file, its form and page size included; a restore takes a
// file of either page size, and what it puts in place still opens on SQLCipher 3.
class tst_backupforms : public QObject {
    Q_OBJECT
private slots:
    void backupAndRestoreKeepTheForm_data();
    void backupAndRestoreKeepTheForm();
};

namespace {

int goodsIn(const Database& db)
{
    return db.query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt();
}

} // namespace

void tst_backupforms::backupAndRestoreKeepTheForm_data()
{
    QTest::addColumn<bool>("older"); // the 3.4.1 build's installation, else a new file
    // The size expected in the backup and handed to ReadByVersion3; creating the file does not use
    // it.
    QTest::addColumn<int>("pageSize");
    QTest::newRow("older file, 1 KiB pages") << true << 1024;
    QTest::newRow("new file, 4 KiB pages") << false << 4096;
}

void tst_backupforms::backupAndRestoreKeepTheForm()
{
    QFETCH(bool, older);
    QFETCH(int, pageSize);
    QTemporaryDir dir;
    const QString file = dir.filePath(Settings::dataFileName());
    QString key = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    if (older) {
        CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
        // The copied installation has its own key in its settings, so the one above serves just
        // the new file.
        key = Settings::loadRequiringPassword(dir.filePath(Settings::fileName())).databasePassword;
    } else {
        Database db = Database::create(file, key);
        CreateSchema(db);
        for (const char* no : {"A1", "A2", "A3"})
            db.exec(QStringLiteral("insert into Huopin (hNo, hNum) values (?, 1)"), {QString::fromLatin1(no)});
    }
    std::optional<Database> db = OpenDataFile(file, key);
    const int goods = goodsIn(*db);
    const QString backup = dir.filePath(QStringLiteral("shop.baf"));
    BackUpDataFile(*db, file, key, backup);
    QCOMPARE(FileBytes(backup), FileBytes(file));
    QCOMPARE(Database::open(backup, key).query(QStringLiteral("PRAGMA page_size")).value(0, 0).toInt(), pageSize);

    // With the rows gone from the live file, the old count can come back only from the backup.
    db->exec(QStringLiteral("delete from Huopin"));
    // Both callbacks hold db by reference: the first empties it to close the file, the second
    // fills it again with a new connection.
    const Reconnect connection{[&] { db.reset(); }, [&] { db = OpenDataFile(file, key); }};
    const RestoreResult result = RestoreDataFile(backup, file, key, connection);
    // A failure returns here, before db is used again.
    QVERIFY2(result.restored, qPrintable(result.problem));
    QCOMPARE(goodsIn(*db), goods);
    db.reset();
    QCOMPARE(ReadByVersion3(file, key, pageSize, QStringLiteral("select count(*) from Huopin")), QString::number(goods));
}

QTEST_GUILESS_MAIN(tst_backupforms)
#include "tst_backupforms.moc"
