#include "OlderSchema.h"
#include "DataFileCopy.h"
#include "DbError.h"
#include "EngineFixtures.h"
#include "Failure.h"
#include "RetailPrice.h"
#include "Schema.h"
#include "ServerCopy.h"
#include "TestShop.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>

namespace {

// The shop's schema as the engine describes it, in one order: what a new shop and an
// upgraded one must hold alike.
QStringList schemaOf(const Database& db)
{
    const QString sql = db.storage() == Storage::Server
        ? QStringLiteral("select 'column ' || table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable "
                         "from information_schema.columns where table_schema = 'public' "
                         "union all select 'index ' || indexname || ' ' || indexdef from pg_indexes "
                         "where schemaname = 'public' "
                         "union all select 'constraint ' || conrelid::regclass || ' ' || pg_get_constraintdef(oid) "
                         "from pg_constraint where connamespace = 'public'::regnamespace order by 1")
        : QStringLiteral("select type || ' ' || name || ' ' || coalesce(sql, '') from sqlite_master "
                         "where name <> 'sqlite_sequence' order by 1");
    const ResultSet rs = db.query(sql);
    QStringList out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out << rs.text(r, 0);
    return out;
}

int schemaVersion(const Database& db)
{
    return db.query(db.storage() == Storage::Server ? QStringLiteral("select version from kestrova_schema")
                                  : QStringLiteral("PRAGMA user_version"))
        .value(0, 0)
        .toInt();
}

// Takes a shop back to the tables of the version before the counter, as an older program
// left it (what came later still goes too).
void makeVersion2(Database& db)
{
    TakeBackBeforeStocktaking(db);
    for (const char* table : {"xiaopiaohang", "xiaopiao", "lingshoujia", "xiaopiaohao", "dianpuxinxi"})
        db.exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
    if (db.storage() == Storage::Server) {
        db.exec(QStringLiteral("drop index xiaoshoujilu_xNo_XID"));
        db.exec(QStringLiteral("update kestrova_schema set version = 2"));
    } else {
        db.exec(QStringLiteral("drop trigger xiaoshoujilu_delete_unlinks"));
        db.exec(QStringLiteral("PRAGMA user_version = 2"));
    }
}

// A ticket of one line over a sales row, written directly: the tables' own rules, not the
// booking, are under test here.
qint64 ticketOverSale(Database& db, qint64 xid, int number = 1)
{
    db.exec(QStringLiteral("insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, "
                           "pYingshou, pShishou, pZhaoling) values (?, ?, '10:00:00', ?, 'admin', "
                           "'现金', 20, 0, 20, 50, 30)"),
            {QStringLiteral("20260105-%1").arg(number, 4, 10, QChar(u'0')), QDate(2026, 1, 5), number});
    const qint64 pid = db.lastInsertId();
    db.exec(QStringLiteral("insert into xiaopiaohang (phPID, phXID, phNo, phDanjia, phNum, phZhekou, phJine) "
                           "values (?, ?, 'A1', 20, 1, 0, 20)"),
            {pid, xid});
    return pid;
}

qint64 addSale(Database& db)
{
    db.exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum, xRukujia, xXiaojia, xLirun) "
                           "values (?, 'A1', 1, 12.5, 20, 7.5)"),
            {QDate(2026, 1, 5)});
    return db.lastInsertId();
}

} // namespace

// The counter's tables on both engines: a new shop has them, an older one gets them by the
// upgrade, and the retail price is read and written through them.
class tst_counterschema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", TestShop::onServer() ? "server" : "data file"); }
    void upgradedShopHasNewShopsSchema();
    void deletedSaleUnlinksItsLine();
    void numberColumnsRefuseText_data();
    void numberColumnsRefuseText();
    void retailPriceReadAndWritten();
    void retailPriceRefusesWhatIsNoPrice_data();
    void retailPriceRefusesWhatIsNoPrice();
    void olderInstallationIsUpgradedOnce();
    void olderBackupRestoresUpgraded();
};

void tst_counterschema::upgradedShopHasNewShopsSchema()
{
    TestShop fresh, older;
    QCOMPARE(schemaVersion(fresh.db()), SchemaVersion);
    makeVersion2(older.db());
    QCOMPARE(schemaVersion(older.db()), 2);
    older.ctx.reopenDatabase();
    QCOMPARE(schemaVersion(older.db()), SchemaVersion);
    QCOMPARE(schemaOf(older.db()), schemaOf(fresh.db()));
    // The one row a ticket's number is taken under.
    QCOMPARE(older.scalar(QStringLiteral("select count(*) from xiaopiaohao")).toInt(), 1);
}

// A sales row deleted in the sales records leaves its ticket's line, marked by a lost link.
void tst_counterschema::deletedSaleUnlinksItsLine()
{
    TestShop shop;
    const qint64 kept = addSale(shop.db()), deleted = addSale(shop.db());
    const qint64 pid = ticketOverSale(shop.db(), deleted);
    ticketOverSale(shop.db(), kept, 2);
    shop.db().exec(QStringLiteral("delete from xiaoshoujilu where XID = ?"), {deleted});
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from xiaopiaohang where phPID = ? and phXID is null"), {pid}).toInt(), 1);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from xiaopiaohang where phXID = ?"), {kept}).toInt(), 1);
}

void tst_counterschema::numberColumnsRefuseText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("retail price") << "insert into lingshoujia (lNo, lJia) values ('A1', 'abc')";
    QTest::newRow("ticket total") << "update xiaopiao set pYingshou = 'abc'";
    QTest::newRow("line amount") << "update xiaopiaohang set phJine = 'abc'";
    QTest::newRow("line quantity") << "update xiaopiaohang set phNum = 'NaN'";
}

void tst_counterschema::numberColumnsRefuseText()
{
    QFETCH(QString, sql);
    TestShop shop;
    ticketOverSale(shop.db(), addSale(shop.db()));
    QVERIFY_THROWS_EXCEPTION(DbError, shop.db().exec(sql));
}

void tst_counterschema::retailPriceReadAndWritten()
{
    TestShop shop;
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("NZ001")), std::nullopt);
    SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 59.9);
    SetRetailPrice(shop.db(), QStringLiteral("NZ002"), 0);
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("nz001")), std::optional<double>(59.9)); // letter case aside
    SetRetailPrice(shop.db(), QStringLiteral("nz001"), 0.1 + 0.2);                           // replaces, one row
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from lingshoujia")).toInt(), 2);
    QCOMPARE(shop.scalar(QStringLiteral("select lJia from lingshoujia where lNo = 'NZ001'")).toDouble(), 0.3);
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("NZ002")), std::optional<double>(0));
    ClearRetailPrice(shop.db(), QStringLiteral("NZ001"));
    QCOMPARE(RetailPrice(shop.db(), QStringLiteral("NZ001")), std::nullopt);
}

void tst_counterschema::retailPriceRefusesWhatIsNoPrice_data()
{
    QTest::addColumn<double>("price");
    QTest::newRow("negative") << -1.0;
    QTest::newRow("not a number") << std::nan("");
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
}

void tst_counterschema::retailPriceRefusesWhatIsNoPrice()
{
    QFETCH(double, price);
    TestShop shop;
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, SetRetailPrice(shop.db(), QStringLiteral("NZ001"), price));
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from lingshoujia")).toInt(), 0);
}

// An installation made by the previous version (a file its setup tool wrote): its first
// opening adds the counter's tables and keeps its data; the next finds nothing to do.
void tst_counterschema::olderInstallationIsUpgradedOnce()
{
    if (TestShop::onServer())
        QSKIP("a data file of the previous version");
    QTemporaryDir dir;
    const QString file = CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
    const QString key = Settings::loadRequiringPassword(QDir(dir.path()).filePath(Settings::fileName())).databasePassword;
    {
        const Database before = Database::open(file, key);
        QCOMPARE(schemaVersion(before), 2);
    }
    {
        Database db = OpenDataFile(file, key);
        QCOMPARE(schemaVersion(db), SchemaVersion);
        QVERIFY(db.query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt() > 0);
        SetRetailPrice(db, QStringLiteral("NZ001"), 88);
    }
    const Database again = OpenDataFile(file, key);
    QCOMPARE(RetailPrice(again, QStringLiteral("NZ001")), std::optional<double>(88));
}

// A backup made by the previous version restores, onto a data file or a server, and comes
// back with the counter's tables.
void tst_counterschema::olderBackupRestoresUpgraded()
{
    QTemporaryDir dir;
    const QString backup = CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
    const QString key = Settings::loadRequiringPassword(QDir(dir.path()).filePath(Settings::fileName())).databasePassword;
    const int goods = Database::open(backup, key).query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt();
    QVERIFY(goods > 0);
    if (TestShop::onServer()) {
        TestShop shop;
        const RestoreResult result
            = RestoreServer(shop.db(), backup, key, QDir(shop.folder()).filePath(QStringLiteral("kept.baf")));
        QVERIFY2(result.restored, qPrintable(result.problem));
        QCOMPARE(shop.scalar(QStringLiteral("select count(*) from Huopin")).toInt(), goods);
        SetRetailPrice(shop.db(), QStringLiteral("NZ001"), 88);
        return;
    }
    // The shop: the previous version's installation, opened (and so upgraded) once.
    QTemporaryDir installed;
    const QString data = CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), installed.path());
    OpenDataFile(data, key);
    const RestoreResult result = RestoreDataFile(backup, data, key, {[] {}, [] {}});
    QVERIFY2(result.restored, qPrintable(result.problem));
    Database db = OpenDataFile(data, key);
    QCOMPARE(schemaVersion(db), SchemaVersion);
    QCOMPARE(db.query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt(), goods);
    SetRetailPrice(db, QStringLiteral("NZ001"), 88);
}

QTEST_MAIN(tst_counterschema)
#include "tst_counterschema.moc"
