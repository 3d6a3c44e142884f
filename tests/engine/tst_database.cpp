/*
 * Tests the database layer on real SQLCipher files: opening and keying, queries and bound values,
 * transactions, the schema's constraints, upgrades, and locking between connections. Before each
 * test or data row init() builds a keyed file with the full schema in a temporary directory, and
 * cleanup() closes and removes it, so rows from one run cannot reach another. Tests that reopen
 * that file through the layer first drop db_, then go through Database::open or OpenDataFile.
 * Where a result needs an independent witness, or a second program is played, the sqlite3 C
 * interface is used directly.
 */
#include "OlderSchema.h"
#include "sqlcipher/CipherForm.h"
#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "Transaction.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

// The engine layer and the data file's own refusals, on a fresh encrypted file per test.
class tst_database : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init and cleanup by name around each test function, and around each row of a
    // data-driven one; they are not tests themselves.
    void init();
    void cleanup();

    void openRefuses_data();
    void openRefuses();
    void fileIsEncryptedOnDisk();
    void journalIsWholeFileRollback();
    void resultSetKeepsAliasesNullsAndCount();
    void rowByRowGivesWhatQueryGives();
    void valuesAreBoundNeverPasted();
    void wrongParameterCountIsRefused();
    void execEachRunsOnceForEveryValueSet();
    void failureCarriesEngineText();
    void transactionRollsBackUnlessCommitted();
    void commitTwiceIsRefused();
    void schemaRefuses_data();
    void schemaRefuses();
    void namesCompareWithoutCase();
    void priceContainmentMatchesShownText();
    void openDataFileChecksVersion();
    void olderFileIsUpgradedOnce();
    void keyForm_data();
    void keyForm();
    void derivedKeyFileIsRekeyedOnce();
    void failedRekeyLeavesOldKey();
    void openWaitsForACommit();
    void lockedFileIsSaidInChinese();
    void keptStatementsFollowTheFile();
    void keptStatementsOutliveTheirTransaction();
    void closingLeavesNoHandleOpen();

private:
    QString path(const QString& name = QStringLiteral("config.dll")) const { return dir_->filePath(name); }
    // Owned from init() to cleanup(); deleting the object removes the directory with the files in
    // it.
    QTemporaryDir* dir_ = nullptr;
    // Optional, so that a test can close the file early with reset() and open it again by other
    // means.
    std::optional<Database> db_;
};

void tst_database::init()
{
    dir_ = new QTemporaryDir;
    db_ = Database::create(path(), QStringLiteral("key-1"));
    CreateSchema(*db_);
    // SQL functions belong to one connection and are not stored in the file. numtext, which the
    // price search below uses, is not one of SQLite's own.
    RegisterFunctions(db_->dataFile());
}

void tst_database::cleanup()
{
    // The connection has to close before the directory goes, as some systems do not delete an open
    // file. For a test that has already reset db_ this does nothing.
    db_.reset();
    delete dir_;
}

void tst_database::openRefuses_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents"); // empty: the file is not made
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("notADatabase");
    QTest::newRow("missing file") << "missing.dll" << QByteArray() << "key-1" << false;
    // config.dll is the file init() made with key-1. The empty contents keep openRefuses() from
    // overwriting it, so only the key is wrong.
    QTest::newRow("wrong key") << "config.dll" << QByteArray() << "key-2" << true;
    QTest::newRow("text file") << "notes.dll" << QByteArray(8192, 'x') << "key-1" << true;
    // The explicit length 16 keeps the zero byte that ends SQLite's header text. With 4080 zeros
    // after it the file is 4096 bytes long, one full page.
    QTest::newRow("unencrypted SQLite file")
        << "plain.dll" << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0') << "key-1" << true;
}

void tst_database::openRefuses()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    QFETCH(bool, notADatabase);
    if (!contents.isEmpty()) {
        // Local to this block, so the file is flushed and closed before Database::open reads it.
        QFile f(path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    try {
        Database::open(path(file), key);
        QFAIL("opened");
    } catch (const DbError& e) {
        // A missing file and an unreadable one must be told apart: only the second counts as "not
        // a database". Neither may pass for corruption or a lock.
        QCOMPARE(e.isNotADatabase(), notADatabase);
        QVERIFY(!e.isCorrupt() && !e.isBusy());
        QVERIFY(!e.text().isEmpty()); // the engine's own words, whatever its version says
    }
    QCOMPARE(QFile::exists(path(file)), file != u"missing.dll"); // never created
}

void tst_database::fileIsEncryptedOnDisk()
{
    db_->exec(QStringLiteral("insert into leibie (leibie) values (?)"), {QStringLiteral("UNIQUEMARKER")});
    // Outside a transaction the insert commits by itself, so the row is already in the file
    // although db_ is still open. Without that, a missing marker would prove nothing.
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Three things must not be readable: the header, the row's text and the table definitions.
    // Each would show if only part of the file were encrypted.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("UNIQUEMARKER"));
    QVERIFY(!bytes.contains("CREATE TABLE"));
}

void tst_database::journalIsWholeFileRollback()
{
    QCOMPARE(db_->query(QStringLiteral("PRAGMA journal_mode")).value(0, 0).toString(), QStringLiteral("delete"));
    QCOMPARE(db_->query(QStringLiteral("PRAGMA synchronous")).value(0, 0).toLongLong(), 2); // FULL
}

void tst_database::resultSetKeepsAliasesNullsAndCount()
{
    db_->exec(QStringLiteral("insert into Huopin (hNo, hName, hNum, hRukujia) values ('A1', '衬衫', 3, 12.5)"));
    db_->exec(QStringLiteral("insert into Huopin (hNo, hNum) values ('A2', 1)"));
    const ResultSet rs = db_->query(QStringLiteral("select hNo as 货品编号, hName, hRukujia from Huopin order by hNo"));
    QCOMPARE(rs.fieldNames(), (QStringList{"货品编号", "hName", "hRukujia"}));
    QCOMPARE(rs.recordCount(), 2);
    // Fields are found by name without regard to case; the column was selected as hName.
    QCOMPARE(rs.value(0, QStringLiteral("HNAME")).toString(), QStringLiteral("衬衫"));
    QCOMPARE(rs.value(0, 2).toDouble(), 12.5);
    QVERIFY(rs.value(1, 1).isNull());
    // A NULL reads as empty text through text(), while value() still tells it apart as null.
    QCOMPARE(rs.text(1, QStringLiteral("hName")), QString());
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, rs.value(0, QStringLiteral("nosuch")));
    QCOMPARE(db_->query(QStringLiteral("select * from Huopin where hNo = 'none'")).recordCount(), 0);
}

// The export reads row by row what a query would hold: the same names, values and types,
// and it stops where it is told to.
void tst_database::rowByRowGivesWhatQueryGives()
{
    const QString insert = QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xNum, xXiaojia, xLirun) "
                                          "values (?, ?, ?, ?, ?, ?)");
    // The two rows cover a date, texts, doubles and a NULL. The x'00ff' in the select adds a blob
    // with a zero byte, which is cut short if it is handled as a C string.
    db_->exec(insert, {QDate(2026, 1, 5), "A1", "衬衫", 2.0, 15.5, QVariant()});
    db_->exec(insert, {QDate(2026, 12, 31), "A2", QString(), 1.0, 3.25, -0.5});
    const QString sql = QStringLiteral("select XID as 编号, xshijian, xNo, xName, xNum, xXiaojia, xLirun, x'00ff' "
                                       "from xiaoshoujilu order by XID");
    const ResultSet held = db_->query(sql);
    QStringList names;
    QList<QVariantList> read;
    db_->forEachRow(sql, {}, [&](const QStringList& n) { names = n; },
                    [&](RowValues row) {
                        QVariantList values;
                        for (const RowValue& v : row)
                            values << v.toVariant();
                        read << values;
                        return true;
                    });
    QCOMPARE(names, held.fieldNames());
    QCOMPARE(read.size(), held.recordCount());
    for (int r = 0; r < held.recordCount(); ++r)
        for (int f = 0; f < held.fieldCount(); ++f) {
            // The type is compared separately because QVariant's comparison converts between
            // numbers: an integer 2 and a double 2.0 would count as equal.
            QCOMPARE(read[r][f].typeId(), held.value(r, f).typeId());
            QCOMPARE(read[r][f], held.value(r, f));
        }
    int rows = 0;
    // Returning false ends the reading. For the first row ++rows is 1 and 1 < 1 is false, so the
    // second row must not be delivered.
    db_->forEachRow(sql, {}, [](const QStringList&) {}, [&](RowValues) { return ++rows < 1; });
    QCOMPARE(rows, 1);
}

void tst_database::valuesAreBoundNeverPasted()
{
    // The first 20 characters are "O'Neil'); drop table", cut to the length the category column
    // accepts. Pasted into the SQL, the quote would end the literal early; bound, the text comes
    // back unchanged.
    const QString name = QStringLiteral("O'Neil'); drop table leibie; --");
    db_->exec(QStringLiteral("insert into leibie (leibie) values (?)"), {name.left(20)});
    const ResultSet rs = db_->query(QStringLiteral("select leibie from leibie where leibie = ?"), {name.left(20)});
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(0, 0).toString(), name.left(20));
}

void tst_database::wrongParameterCountIsRefused()
{
    // One placeholder without a value, then one value without a placeholder. SQLite by itself
    // treats an unbound placeholder as NULL, so the first query would quietly find nothing.
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, db_->query(QStringLiteral("select * from leibie where leibie = ?")));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, db_->exec(QStringLiteral("delete from leibie"), {1}));
}

// One statement for many value sets; the first the engine refuses ends the run there.
void tst_database::execEachRunsOnceForEveryValueSet()
{
    // The third name repeats the first, and the category column refuses duplicates, so the run
    // breaks there.
    const QStringList names = {"上衣", "裤子", "上衣", "裙子"};
    qsizetype next = 0;
    // Fills in the next value set and returns true, or returns false once the names are used up.
    // next lives outside, so a second run goes on where the first stopped.
    const auto each = [&](Params& values) {
        if (next == names.size())
            return false;
        values = {names[next++]};
        return true;
    };
    const QString insert = QStringLiteral("insert into leibie (leibie) values (?)");
    QVERIFY_THROWS_EXCEPTION(DbError, db_->execEach(insert, each));
    // The refused name had already been fetched, hence 3 and not 2. The two rows before it stay
    // stored, as no transaction surrounds the run.
    QCOMPARE(next, 3);
    QCOMPARE(db_->query(QStringLiteral("select leibie from leibie order by ID")).recordCount(), 2);
    // Only the fourth name is left, so this run counts 1 and the table ends with three rows.
    QCOMPARE(db_->execEach(insert, each), 1);
    QCOMPARE(db_->query(QStringLiteral("select count(*) from leibie")).value(0, 0).toInt(), 3);
}

void tst_database::failureCarriesEngineText()
{
    try {
        db_->query(QStringLiteral("select * from nosuchtable"));
        QFAIL("ran");
    } catch (const DbError& e) {
        QCOMPARE(e.code(), SQLITE_ERROR);
        QVERIFY2(e.text().contains(QStringLiteral("nosuchtable")), qPrintable(e.text()));
        // what() holds the same text as text(), encoded in UTF-8, so code that catches a plain
        // std::exception loses nothing.
        QCOMPARE(QString::fromStdString(e.what()), e.text());
    }
}

void tst_database::transactionRollsBackUnlessCommitted()
{
    {
        Transaction tx(*db_);
        QVERIFY(db_->inTransaction());
        db_->exec(QStringLiteral("insert into danwei (danwei) values ('件')"));
    }
    // Leaving the block without commit() undid the insert and ended the transaction. The second
    // block inserts the same unit, and the final count of 1 shows that only the committed one
    // remained.
    QVERIFY(!db_->inTransaction());
    QCOMPARE(db_->query(QStringLiteral("select * from danwei")).recordCount(), 0);
    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("insert into danwei (danwei) values ('件')"));
        tx.commit();
    }
    QCOMPARE(db_->query(QStringLiteral("select * from danwei")).recordCount(), 1);
}

void tst_database::commitTwiceIsRefused()
{
    Transaction tx(*db_);
    tx.commit();
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, tx.commit());
}

void tst_database::schemaRefuses_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<bool>("stored");
    // The second placeholder is the quantity, which the rows below vary. G1 can recur because each
    // data row gets a new file.
    const QString goods = QStringLiteral("insert into Huopin (hNo, hNum, hRukujia) values (?, ?, 1)");
    QTest::newRow("number as text") << goods << QVariantList{"G1", "12.5"} << true;
    QTest::newRow("number with exponent") << goods << QVariantList{"G1", "1e3"} << true;
    QTest::newRow("text in a number column") << goods << QVariantList{"G1", "abc"} << false;
    QTest::newRow("two points") << goods << QVariantList{"G1", "1.2.3"} << false;
    QTest::newRow("lone point") << goods << QVariantList{"G1", "."} << false;
    QTest::newRow("empty number") << goods << QVariantList{"G1", ""} << false;
    // This changes the 'base' row that schemaRefuses() inserts beforehand. Without such a row the
    // update would match nothing, succeed, and test no constraint.
    QTest::newRow("text by update")
        << QStringLiteral("update Huopin set hRukujia = ? where hNo = 'base'") << QVariantList{"12元"} << false;
    QTest::newRow("purchase quantity") << QStringLiteral("insert into jinhuojilu (jshijian, jNo, jNum) values "
                                                         "('2024-01-05', 'G1', ?)") << QVariantList{"x"} << false;
    QTest::newRow("goods without number") << goods << QVariantList{QVariant(), 1} << false;
    const QString sale = QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum) values (?, 'G1', 1)");
    QTest::newRow("date") << sale << QVariantList{QDate(2024, 1, 5)} << true;
    QTest::newRow("date as text") << sale << QVariantList{"2024-02-29"} << true;
    // 2023 is not a leap year, so its 29 February is well formed but no date, unlike 2024-02-29
    // above. The check must therefore go beyond the pattern of digits.
    QTest::newRow("impossible date") << sale << QVariantList{"2023-02-29"} << false;
    QTest::newRow("date without zeros") << sale << QVariantList{"2024-1-5"} << false;
    QTest::newRow("date with time") << sale << QVariantList{"2024-01-05 10:00:00"} << false;
    QTest::newRow("no date") << sale << QVariantList{QVariant()} << false;
    const QString user = QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values (?, ?, ?)");
    // 32 lowercase hex digits, the form the mima column accepts; the same digits in upper case are
    // refused below.
    const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("operator") << user << QVariantList{"店员", digest, false} << true;
    QTest::newRow("flag 2") << user << QVariantList{"店员", digest, 2} << false;
    QTest::newRow("flag as text") << user << QVariantList{"店员", digest, "yes"} << false;
    QTest::newRow("password in the clear") << user << QVariantList{"店员", "secret", true} << false;
    QTest::newRow("uppercase digest") << user << QVariantList{"店员", digest.toUpper(), true} << false;
    QTest::newRow("name of 21 characters") << user << QVariantList{QString(21, u'名'), digest, true} << false;
    const QString category = QStringLiteral("insert into leibie (leibie) values (?)");
    // Twenty of these characters take 60 bytes in UTF-8, so the limit must count characters, not
    // bytes.
    QTest::newRow("category of 20") << category << QVariantList{QString(20, u'类')} << true;
    QTest::newRow("category of 21") << category << QVariantList{QString(21, u'类')} << false;
}

void tst_database::schemaRefuses()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(bool, stored);
    db_->exec(QStringLiteral("insert into Huopin (hNo, hRukujia) values ('base', 1)"));
    bool ran = true;
    try {
        db_->exec(sql, params);
    } catch (const DbError& e) {
        ran = false;
        QVERIFY(!e.text().isEmpty());
    }
    QCOMPARE(ran, stored);
}

void tst_database::namesCompareWithoutCase()
{
    db_->exec(QStringLiteral("insert into Huopin (hNo) values ('ab-1')"));
    // The key ignores case, so AB-1 collides with ab-1 instead of becoming a second item.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->exec(QStringLiteral("insert into Huopin (hNo) values ('AB-1')")));
    QCOMPARE(db_->query(QStringLiteral("select * from Huopin where hNo = ?"), {"Ab-1"}).recordCount(), 1);
    db_->exec(QStringLiteral("insert into pinpai (pinpai) values ('Nike')"));
    QCOMPARE(db_->query(QStringLiteral("select * from pinpai where pinpai = ?"), {"NIKE"}).recordCount(), 1);
}

void tst_database::priceContainmentMatchesShownText()
{
    int n = 0;
    for (double price : {12.0, 112.0, 12.5, 21.3, 1.2})
        db_->exec(QStringLiteral("insert into Huopin (hNo, hRukujia) values (?, ?)"), {QString::number(++n), price});
    const ResultSet rs = db_->query(
        QStringLiteral("select hRukujia from Huopin where numtext(hRukujia) like ? order by hRukujia"), {"%12%"});
    // 12, 112 and 12.5 contain "12" as text; 21.3 and 1.2 do not. The sort is by number, so 12.5
    // comes before 112.
    QCOMPARE(rs.recordCount(), 3);
    QCOMPARE(rs.value(0, 0).toDouble(), 12.0);
    QCOMPARE(rs.value(1, 0).toDouble(), 12.5);
    QCOMPARE(rs.value(2, 0).toDouble(), 112.0);
}

void tst_database::olderFileIsUpgradedOnce()
{
    // A file as the first version of the program left it: no index on the purchase day, none
    // of the counter's tables, no table of the shop's details, no stocktaking, no returns.
    TakeBackBeforeStocktaking(*db_);
    db_->exec(QStringLiteral("DROP INDEX jinhuojilu_jshijian"));
    db_->exec(QStringLiteral("DROP TRIGGER xiaoshoujilu_delete_unlinks"));
    for (const char* table : {"xiaopiaohang", "xiaopiao", "lingshoujia", "xiaopiaohao"})
        db_->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    db_->exec(QStringLiteral("DROP TABLE dianpuxinxi"));
    // The upgrade goes by this number, so it has to be set back along with the tables. Left as it
    // was, the file would claim to be up to date.
    db_->exec(QStringLiteral("PRAGMA user_version = 1"));
    db_.reset();
    {
        const Database db = OpenDataFile(path(), QStringLiteral("key-1"));
        QCOMPARE(db.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt(), SchemaVersion);
        // The plan names the index SQLite would use. This shows that jinhuojilu_jshijian exists
        // again and also serves a search by day.
        const ResultSet plan = db.query(QStringLiteral("EXPLAIN QUERY PLAN select * from jinhuojilu where jshijian = ?"),
                                        {QStringLiteral("2024-05-01")});
        QVERIFY2(plan.text(0, QStringLiteral("detail")).contains(QStringLiteral("jinhuojilu_jshijian")),
                 qPrintable(plan.text(0, QStringLiteral("detail"))));
        QCOMPARE(db.query(QStringLiteral("select count(*) from dianpuxinxi")).value(0, 0).toInt(), 0);
    }
    const Database again = OpenDataFile(path(), QStringLiteral("key-1")); // nothing left to do
    QCOMPARE(again.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt(), SchemaVersion);
}

void tst_database::openDataFileChecksVersion()
{
    // A version number the program does not know must be refused rather than upgraded or used as
    // it is.
    db_->exec(QStringLiteral("PRAGMA user_version = 99"));
    db_.reset();
    QVERIFY_THROWS_EXCEPTION(DbError, OpenDataFile(path(), QStringLiteral("key-1")));
    // The Database is a temporary, destroyed at the end of the statement, so the file is closed
    // again before OpenDataFile sees it. Its key is right; only the tables are wrong.
    Database::create(path(QStringLiteral("empty.dll")), QStringLiteral("k")).exec(QStringLiteral("create table t (x)"));
    try {
        OpenDataFile(path(QStringLiteral("empty.dll")), QStringLiteral("k"));
        QFAIL("opened a file without the shop's tables");
    } catch (const DbError& e) {
        QVERIFY(e.text().contains(QStringLiteral("没有本系统的数据表")));
    }
}

namespace {

// The first half has lowercase letters and the second half uppercase ones, so both must be
// recognised as hex digits.
const QString hexKey = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

// SQLCipher takes 64 hex digits written as x'…' for the key itself; other text is a passphrase
// from which it derives the key.
QByteArray rawSpec(const QString& key)
{
    return "x'" + key.toLatin1() + "'";
}

// The settings that make the engine read a new file: the 3.x format, 4 KiB pages.
QByteArray newFileForm()
{
    // The page size has to come second: cipher_compatibility = 3 also resets it, to the 1024 bytes
    // that the 3.x format uses by default.
    return CipherMajorVersion() >= 4 ? "PRAGMA cipher_compatibility = 3; PRAGMA cipher_page_size = 4096;"
                                     : "PRAGMA cipher_page_size = 4096;";
}

// Straight to the engine, past Database: whether key (as the engine takes it) opens path,
// read in the form given (by default the engine's own).
bool engineOpens(const QString& path, const QByteArray& key, const QByteArray& form = {})
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.constData(), int(key.size()));
    // These settings count only if made after the key and before the first read, since they decide
    // how the first page is decrypted.
    if (!form.isEmpty())
        sqlite3_exec(db, form.constData(), nullptr, nullptr, nullptr);
    // sqlite3_key does not test the key. Reading sqlite_master is the first step that decrypts a
    // page, so a wrong key or form shows here.
    const int rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// A data file as the setup tool made it while every key was a passphrase.
void makeDerivedKeyFile(const QString& path, const QString& key)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QByteArray passphrase = key.toUtf8();
    sqlite3_key(db, passphrase.constData(), int(passphrase.size()));
    const int rc = sqlite3_exec(db, "create table t (x); insert into t values ('kept')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Checked after the close, so a failure leaves no handle open. QCOMPARE returns only from this
    // helper; the calling test goes on, though marked as failed.
    QCOMPARE(rc, SQLITE_OK);
}

QString kept(const Database& db)
{
    return db.query(QStringLiteral("select x from t")).value(0, 0).toString();
}

} // namespace

void tst_database::keyForm_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("raw");
    QTest::newRow("64 hex digits") << hexKey << true;
    QTest::newRow("63 hex digits") << hexKey.left(63) << false;
    QTest::newRow("65 hex digits") << hexKey + "0" << false;
    // Still 64 characters long, but with g as the first: the length alone must not make a key raw.
    QTest::newRow("64 characters, not all hex") << QString(hexKey).replace(0, 1, "g") << false;
    QTest::newRow("passphrase") << "key-1" << false;
}

void tst_database::keyForm()
{
    QFETCH(QString, key);
    QFETCH(bool, raw);
    const QString file = path(QStringLiteral("new.dll"));
    Database::create(file, key).exec(QStringLiteral("create table t (x)"));
    // Exactly one of the two readings may open the file: as the key itself for 64 hex digits, as a
    // passphrase for anything else.
    QCOMPARE(engineOpens(file, rawSpec(key), newFileForm()), raw);
    QCOMPARE(engineOpens(file, key.toUtf8(), newFileForm()), !raw);
    Database::open(file, key).query(QStringLiteral("select * from t"));
}

void tst_database::derivedKeyFileIsRekeyedOnce()
{
    const QString file = path(QStringLiteral("old.dll"));
    makeDerivedKeyFile(file, hexKey);
    QCOMPARE(kept(Database::open(file, hexKey)), QStringLiteral("kept"));
    // No form is passed, since makeDerivedKeyFile() used the engine's defaults; the re-key changes
    // the key and leaves that form alone. The old passphrase reading must fail from now on.
    QVERIFY(engineOpens(file, rawSpec(hexKey)));
    QVERIFY(!engineOpens(file, hexKey.toUtf8()));
    QVERIFY(!QFile::exists(file + "-journal"));
    Database again = Database::open(file, hexKey);
    QCOMPARE(kept(again), QStringLiteral("kept"));
    again.exec(QStringLiteral("insert into t values ('after')"));
    QCOMPARE(again.query(QStringLiteral("select * from t")).recordCount(), 2);
    // Lower case alone would spell the same raw key, so the first digit is changed too, from 0 to
    // 1. Trying both readings of a key must not let a wrong one in.
    QVERIFY_THROWS_EXCEPTION(DbError, Database::open(file, hexKey.toLower().replace(0, 1, "1")));
}

// Another program holds a write lock, so the re-key cannot run: the file opens with the
// key it has, stays usable, and is re-keyed at a later opening.
void tst_database::failedRekeyLeavesOldKey()
{
    const QString file = path(QStringLiteral("old.dll"));
    makeDerivedKeyFile(file, hexKey);
    sqlite3* other = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray passphrase = hexKey.toUtf8();
    sqlite3_key(other, passphrase.constData(), int(passphrase.size()));
    // begin immediate takes the write lock but still lets others read. That is why the opening
    // below can succeed while its re-key cannot.
    QCOMPARE(sqlite3_exec(other, "begin immediate; insert into t values ('other')", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        const Database db = Database::open(file, hexKey);
        QCOMPARE(kept(db), QStringLiteral("kept"));
    }
    QCOMPARE(sqlite3_exec(other, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    QVERIFY(engineOpens(file, passphrase));
    Database db = Database::open(file, hexKey);
    // Both 'kept' and the other program's row are there, so the re-key at this later opening lost
    // nothing.
    QCOMPARE(db.query(QStringLiteral("select * from t")).recordCount(), 2);
    QVERIFY(engineOpens(file, rawSpec(hexKey)));
}

// Another program is in the middle of a commit (it holds the file's exclusive lock) when this
// one starts: the start waits its turn rather than failing with "database is locked".
void tst_database::openWaitsForACommit()
{
    db_.reset();
    sqlite3* other = nullptr;
    sqlite3_open_v2(path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(other, "key-1", 5);
    QCOMPARE(sqlite3_exec(other, newFileForm().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // An exclusive lock keeps out readers as well, so even the first read of an opening has to
    // wait.
    QCOMPARE(sqlite3_exec(other, "begin exclusive; insert into leibie (leibie) values ('other')", nullptr, nullptr, nullptr),
             SQLITE_OK);
    int committed = -1;
    std::thread commit([&] {
        // The lock is held for 300 ms after the thread starts, long enough that an opening which
        // does not wait runs into it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        committed = sqlite3_exec(other, "commit", nullptr, nullptr, nullptr);
    });
    try {
        const Database db = Database::open(path(), QStringLiteral("key-1"));
        commit.join();
        QCOMPARE(db.query(QStringLiteral("select * from leibie where leibie = 'other'")).recordCount(), 1);
    } catch (const DbError& e) {
        // QFAIL returns from the test, and a std::thread destroyed while still joinable ends the
        // whole process, so the join comes first.
        commit.join();
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(committed, SQLITE_OK);
    sqlite3_close(other);
}

namespace {

// A second program on the same file, keyed as the test's own.
sqlite3* otherProgram(const QString& file)
{
    sqlite3* other = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(other, "key-1", 5);
    sqlite3_exec(other, newFileForm().constData(), nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(other, 30000);
    return other;
}

} // namespace

// The engine's "database is locked" comes after a sentence the shop understands.
void tst_database::lockedFileIsSaidInChinese()
{
    sqlite3* other = otherProgram(path());
    QCOMPARE(sqlite3_exec(other, "begin immediate; insert into leibie (leibie) values ('other')", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_busy_timeout(db_->dataFile().handle(), 0); // fail at once rather than after the time-out
    try {
        // The write lock is asked for as the transaction begins, not at its first write, so the
        // constructor itself must throw.
        Transaction tx(*db_);
        QFAIL("the write lock was granted twice");
    } catch (const DbError& e) {
        QVERIFY(e.isBusy());
        QVERIFY2(e.text().startsWith(QStringLiteral("数据文件正被另一个程序使用, 请稍后再试。")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("database is locked")), qPrintable(e.text()));
    }
    sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

// Statements are kept prepared between uses: one running again inside its own rows, a
// table made anew with other columns, another program's write right after a read.
void tst_database::keptStatementsFollowTheFile()
{
    db_->exec(QStringLiteral("create table kept (a)"));
    db_->exec(QStringLiteral("insert into kept values (1), (2)"));
    const QString all = QStringLiteral("select * from kept order by 1");
    int outer = 0, inner = 0;
    // The inner query runs the same SQL while the outer one is between rows. Sharing one prepared
    // statement would rewind the outer reading; instead the outer sees its 2 rows and each inner
    // run 2 more, 4 together.
    db_->forEachRow(all, {}, [](const QStringList&) {}, [&](RowValues) {
        ++outer;
        inner += db_->query(all).recordCount();
        return true;
    });
    QCOMPARE(outer, 2);
    QCOMPARE(inner, 4);

    db_->exec(QStringLiteral("drop table kept"));
    db_->exec(QStringLiteral("create table kept (a, b)"));
    db_->exec(QStringLiteral("insert into kept values (3, 4)"));
    // The same text was last prepared for a table with one column. The field count must come from
    // the new table, or b would be missing.
    const ResultSet again = db_->query(all);
    QCOMPARE(again.fieldCount(), 2);
    QCOMPARE(again.value(0, 1).toInt(), 4);

    sqlite3* other = nullptr;
    sqlite3_open_v2(path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(other, "key-1", 5);
    QCOMPARE(sqlite3_exec(other, newFileForm().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    // A read that leaves its kept statement unreset goes on holding a shared lock. The other
    // connection sets no time-out, so its begin exclusive would then fail at once.
    db_->query(all);
    const int rc = sqlite3_exec(other, "begin exclusive; insert into kept values (5, 6); commit", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    QCOMPARE(rc, SQLITE_OK);
    QCOMPARE(db_->query(all).recordCount(), 2);
}

// A transaction's end keeps the statements it ran: emptied at every commit, a booking's
// statements were all prepared again at the next booking.
void tst_database::keptStatementsOutliveTheirTransaction()
{
    const QString read = QStringLiteral("select count(*) from leibie");
    // Walks through the statements still prepared on the connection and looks for the query by its
    // exact SQL text.
    const auto kept = [&] {
        for (sqlite3_stmt* st = sqlite3_next_stmt(db_->dataFile().handle(), nullptr); st;
             st = sqlite3_next_stmt(db_->dataFile().handle(), st))
            if (QString::fromUtf8(sqlite3_sql(st)) == read)
                return true;
        return false;
    };
    {
        Transaction tx(*db_);
        db_->query(read);
        tx.commit();
    }
    QVERIFY(kept());
    {
        Transaction tx(*db_);
        db_->query(read);
    } // rolled back
    QVERIFY(kept());
}

// A statement left unfinalized would keep the file open (and, on some systems, locked)
// after the program has let go of it.
void tst_database::closingLeavesNoHandleOpen()
{
#ifdef Q_OS_LINUX
    db_->query(QStringLiteral("select count(*) from Huopin"));
    db_->exec(QStringLiteral("insert into leibie (leibie) values (?)"), {QStringLiteral("kept")});
    // The links in /proc show resolved paths, so the file's own path must be resolved too, in case
    // the temporary directory is reached through a link.
    const QString file = QFileInfo(path()).canonicalFilePath();
    const auto opened = [&] {
        int n = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            n += QFile::symLinkTarget(fds.filePath(fd)) == file;
        return n;
    };
    // Proves that the count can see the file at all; otherwise the 0 after closing would mean
    // nothing.
    QVERIFY(opened() > 0);
    db_.reset();
    QCOMPARE(opened(), 0);
#else
    QSKIP("reads the process's open files from /proc");
#endif
}

QTEST_GUILESS_MAIN(tst_database)
#include "tst_database.moc"
