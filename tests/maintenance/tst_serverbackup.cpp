/*
 * Runs backups, restores and shop moves against a PostgreSQL test server and checks that the rows
 * come through unchanged. contents() turns the copied tables of either engine into a list of
 * strings, so a server and a data file can be compared directly. SingleComputerShop supplies a
 * data file with its key, EmptyDatabase a target to move onto, and ServerMaintenance drives the
 * window. The key ties both sides together: a test that restores the single computer's file first
 * puts that file's key into backupKey. The cases of a refused or failed restore compare the
 * server's rows before and after the attempt.
 */
#include "Catalogue.h"
#include "DbError.h"
#include "Installation.h"
#include "Operators.h"
#include "Schema.h"
#include "ServerCopy.h"
#include "SetupProgram.h"
#include "Settings.h"
#include "WindowDriver.h"
#include "frmbeifen.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Every row of every table of the shop, as the grids show the values, in key order.
QStringList contents(const Database& db)
{
    QStringList out;
    for (const ShopTable& table : ShopTables()) {
        // Tables not marked as copied are left out, so a difference in one of them does not fail a
        // comparison.
        if (!table.copied)
            continue;
        // The order matters: without it two engines may return equal rows in different sequences,
        // and the lists would differ.
        const ResultSet rs = db.query(QStringLiteral("select * from %1 order by %2").arg(table.name, table.key));
        for (int r = 0; r < rs.recordCount(); ++r) {
            QStringList row{table.name};
            for (int f = 0; f < rs.fieldCount(); ++f) {
                const QVariant v = rs.value(r, f);
                // A flag is a boolean on a server and 0 or 1 in a data file.
                row << (v.typeId() == QMetaType::Bool ? QString::number(v.toBool()) : rs.text(r, f));
            }
            // The table name leads the line, so a failed comparison shows which table the row
            // belongs to.
            out << row.join(u'|');
        }
    }
    return out;
}

// A shop on a single computer: its folder holds config.dll and the kestrova.ini with its key.
struct SingleComputerShop {
    QTemporaryDir dir;
    SingleComputerShop() { CreateInstallation(dir.path(), QStringLiteral("boss"), QStringLiteral("pw"), true); }
    QString dataFile() const { return QDir(dir.path()).filePath(Settings::dataFileName()); }
    QString key() const
    {
        // Read from the settings file at each call, so it is the key the installation really wrote
        // and not a copy held by the test.
        return Settings::loadRequiringPassword(QDir(dir.path()).filePath(Settings::fileName())).databasePassword;
    }
    Database open() const { return OpenDataFile(dataFile(), key()); }
};

// An empty database on the test server, dropped at the end.
struct EmptyDatabase {
    // The process id keeps test programs running side by side apart: process 4711 uses
    // kt_move_4711. Within one process the name is the same each time, so two of these objects
    // must not live at once.
    QString name = QStringLiteral("kt_move_%1").arg(QCoreApplication::applicationPid());
    EmptyDatabase() { onPostgres(QStringLiteral("create database %1").arg(name)); }
    // PostgreSQL refuses to drop a database that has open sessions; force ends them first, so a
    // connection left over from a failed test does not keep the database alive.
    ~EmptyDatabase() { onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name)); }
    static void onPostgres(const QString& sql)
    {
        // The statement runs from the postgres database, because a session cannot drop the
        // database it is connected to.
        Database db = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
        db.exec(sql);
    }
};

// The data management window over a server shop with the demo data.
struct ServerMaintenance {
    WindowDriver<frmbeifen> d{true};
    QTemporaryDir elsewhere;

    // The window is open from the start, so a test can call backUp() at once.
    ServerMaintenance() { d.open(); }
    Database& db() { return d.shop.db(); }
    QString path(const QString& name) const { return QDir(elsewhere.path()).filePath(name); }
    void backUp(const QString& path)
    {
        // The answer to the file dialog is queued before the click, since the click runs the whole
        // backup before it returns.
        d.shop.dialogs.fileNames << path;
        d.click("cmdbeifen");
    }
    void restore(const QString& path)
    {
        // Opened anew each time, because the window closes itself after a successful run and a
        // test may restore twice.
        d.open();
        d.shop.dialogs.fileNames << path;
        d.click("cmdhuifu");
    }
    // Where a restore keeps the server's previous data. The path is derived from the shop's data
    // file path, not from the file chosen.
    QString kept() const { return KeptDataFilePath(d.shop.ctx.dataFilePath()); }
};

} // namespace

// Backup and restore of a server's data: the data file's encrypted form both ways, a
// restore all or nothing, and moving a single computer's shop onto a server.
class tst_serverbackup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void backupOpensOnASingleComputer();
    void restoreReplacesTheServersData();
    void awkwardValuesSurviveBothWays();
    void restoreRefusesWhatIsNoBackup_data();
    void restoreRefusesWhatIsNoBackup();
    void failedRestoreLeavesTheServersData();
    void withoutBackupKeyNothingIsWritten();
    void shopMovesOntoAServer();
    void setupMovesAShop_data();
    void setupMovesAShop();
};

void tst_serverbackup::initTestCase()
{
    PinTestLocale();
    // A skip in initTestCase() skips all the test functions of the class, so none of them has to
    // ask for server mode itself.
    if (!TestShop::onServer())
        QSKIP("server mode only");
}

void tst_serverbackup::backupOpensOnASingleComputer()
{
    ServerMaintenance m;
    m.d.shop.addOperator("xiaowang", "secret", false);
    // The counter's rows too: a retail price, a ticket whose line is linked to a sales row.
    m.db().exec("insert into lingshoujia (lNo, lJia) values ('NZ001', 59.9)");
    // Must come before the line below, which finds its ticket as the row with the highest PID.
    m.db().exec("insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, pYingshou, "
                "pShishou, pZhaoling) values ('20260105-0001', '2026-01-05', '10:00:00', 1, 'admin', '现金', 20, 0, 20, "
                "20, 0)");
    // phXID takes the lowest XID already in xiaoshoujilu, so the copied row carries a link to a
    // row of another table and not just plain values.
    m.db().exec("insert into xiaopiaohang (phPID, phXID, phNo, phDanjia, phNum, phZhekou, phJine) "
                "select max(PID), (select min(XID) from xiaoshoujilu), 'NZ001', 20, 1, 0, 20 from xiaopiao");
    // And the stocktaking's: a minimum, a booked count with its line and adjustment record.
    m.db().exec("insert into zuidikucun (zNo, zZuidi, zDi) values ('NZ001', 5, 0)");
    // The next two inserts pick up this row through max(PID), so no other pandian row may be added
    // in between.
    m.db().exec("insert into pandian (pRiqi, pShike, pFanwei, pCaozuoyuan, pZhuangtai, pJzRiqi, pJzShijian, pJizhangren, "
                "pYuanyin) values ('2026-01-05', '09:00:00', '全部货品', 'admin', 1, '2026-01-05', '18:00:00', 'admin', '盘点')");
    m.db().exec("insert into pandianhang (PID, phNo, phYingyou, phShipan) select max(PID), 'NZ001', 10, 9 from pandian");
    // The figures agree with the count line above: 10 expected and 9 found give a difference of
    // -1. The negative and the fractional value (12.5) are part of what the copy must carry.
    m.db().exec("insert into kucuntiaozheng (tPID, tRiqi, tShijian, tNo, tName, tYingyou, tShipan, tBiandong, tQian, tHou, "
                "tChayi, tRukujia, tCaozuoyuan, tYuanyin) select max(PID), '2026-01-05', '18:00:00', 'NZ001', '衬衫', 10, 9, "
                "0, 10, 9, -1, 12.5, 'admin', '盘点' from pandian");
    const QString backup = m.path("server.baf");
    m.backUp(backup);
    // A successful backup shows no message, so any text here is an error, and it is printed with
    // the failure.
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QVERIFY(!m.d.window().isVisible());
    // Opening with backupKey proves that the file was written under that key and not under one of
    // its own.
    const Database file = OpenDataFile(backup, m.d.shop.ctx.settings.backupKey);
    QCOMPARE(contents(file), contents(m.db()));
    // Two empty lists would compare equal as well; this makes sure there was something to copy.
    QVERIFY(contents(file).size() > 10);
    // Hidden entries are listed too, so a temporary or journal file left beside the backup fails
    // the test.
    QCOMPARE(QDir(m.elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"server.baf"});
    // Owner access only, 0600 in Unix terms. Qt reports the rights of the owner and of the current
    // user separately, so both pairs appear when they are the same person.
    QCOMPARE(QFile::permissions(backup), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void tst_serverbackup::restoreReplacesTheServersData()
{
    ServerMaintenance m;
    SingleComputerShop single;
    m.d.shop.ctx.settings.backupKey = single.key(); // a shop moved from that computer
    const QStringList before = contents(m.db());
    // Joins the definitions of all indexes of the schema, in name order, into one string. An index
    // that is missing or was made differently after the restore changes that string.
    const QString indexes = QStringLiteral("select string_agg(indexdef, ' ' order by indexname) from pg_indexes "
                                           "where schemaname = current_schema()");
    const QString indexesBefore = m.d.shop.scalar(indexes).toString();
    m.restore(single.dataFile());
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(contents(m.db()), contents(single.open()));
    QCOMPARE(m.d.shop.scalar(indexes).toString(), indexesBefore); // those set aside for the copy made again
    // Operators are replaced along with the goods: boss is the name given when the single
    // computer's shop was created.
    QCOMPARE(OperatorNames(m.db()), (QStringList{"boss", "xiaoli"}));
    // The server's previous data, kept as a backup, brings it back the same way.
    QCOMPARE(contents(OpenDataFile(m.kept(), single.key())), before);
    QCOMPARE(QFile::permissions(m.kept()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // The file chosen here is also the path where a restore keeps the previous data, so this run
    // covers a source and a kept file that are the same.
    m.restore(m.kept());
    QCOMPARE(contents(m.db()), before);
    // New rows take keys after the restored ones.
    const qint64 highest = m.d.shop.scalar("select max(ID) from Huopin").toLongLong();
    // Restored rows bring their own IDs, which does not move the server's key counter by itself.
    // Were it left behind, the new goods would get an ID at or below the highest one, or clash
    // with it.
    QVERIFY(m.d.shop.addGoods("NEW001", 1, 1) > highest);
}

namespace {

// The goods rows with awkward values, exactly as the engine gives them (numbers to the bit).
QList<QVariantList> awkwardRows(const Database& db)
{
    QList<QVariantList> rows;
    // Raw values are read instead of the grid's text, so a null stays distinct from an empty text
    // and a double is not rounded. The keys W0 to W7 have one digit each, so text order is also
    // insertion order.
    const ResultSet rs = db.query(QStringLiteral("select hNo, hBak, hName, hNum, jiecun from Huopin where hNo like 'W%' order by hNo"));
    for (int r = 0; r < rs.recordCount(); ++r)
        rows << QVariantList{rs.value(r, 0), rs.value(r, 1), rs.value(r, 2), rs.value(r, 3), rs.value(r, 4)};
    return rows;
}

} // namespace

// The rows travel in the server's bulk form, where tabs, line ends and backslashes mean
// something and a null is written \N: each arrives as it was, both ways.
void tst_serverbackup::awkwardValuesSurviveBothWays()
{
    ServerMaintenance m;
    // The fifth text is a backslash and an N as real characters. It must come back as those two
    // characters and not as a null.
    const QStringList texts = {"tab\there", "two\nlines", "cr\rhere", "back\\slash", "\\N", "", "衫\\t字\\", QString(5000, u'长')};
    // Values such as 1.0 / 3 and 0.1 + 0.2 need 17 significant digits to come back to the same
    // bits, so a copy that shortens numbers fails here.
    const QList<double> numbers = {1.0 / 3, 1e-300, 1e300, -2.5, 0.1 + 0.2, 123456789.123456789};
    // The remainders mix nulls in at different columns: hName is null for rows 0, 3 and 6, jiecun
    // for rows 0 and 4. Row 4 thus holds the text \N in hBak and hName next to a real null in
    // jiecun, with 0.1 + 0.2 in hNum.
    for (int i = 0; i < texts.size(); ++i)
        m.db().exec(QStringLiteral("insert into Huopin (hNo, hBak, hName, hNum, jiecun) values (?, ?, ?, ?, ?)"),
                    {QStringLiteral("W%1").arg(i), texts[i], i % 3 ? QVariant(texts[i]) : QVariant(),
                     numbers[i % numbers.size()], i % 4 ? QVariant(numbers[(i + 1) % numbers.size()]) : QVariant()});
    // Taken back from the server and not from the lists above, so the comparison is between what
    // the engines give and not between C++ literals and a database.
    const QList<QVariantList> before = awkwardRows(m.db());
    QCOMPARE(before.size(), texts.size());
    const QString backup = m.path("awkward.baf");
    m.backUp(backup);
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(awkwardRows(OpenDataFile(backup, m.d.shop.ctx.settings.backupKey)), before);
    // With the rows gone, they can come back only from the backup.
    m.db().exec(QStringLiteral("delete from Huopin where hNo like 'W%'"));
    m.restore(backup);
    QVERIFY2(m.d.shop.dialogs.shown.isEmpty(), qPrintable(m.d.shop.dialogs.texts().join('\n')));
    QCOMPARE(awkwardRows(m.db()), before);
}

void tst_serverbackup::restoreRefusesWhatIsNoBackup_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not a data file") << "text";
    QTest::newRow("another installation's") << "other key";
    QTest::newRow("a good backup with junk appended") << "appended";
#ifndef _WIN32
    QTest::newRow("a FIFO, never waited on") << "fifo";
#endif
}

void tst_serverbackup::restoreRefusesWhatIsNoBackup()
{
    QFETCH(QString, kind);
    ServerMaintenance m;
    SingleComputerShop single;
    // Used unchanged for the case of the other key: a sound data file, while backupKey stays the
    // server shop's own.
    QString chosen = single.dataFile();
    if (kind == u"text" || kind == u"appended") {
        chosen = m.path("junk.baf");
        if (kind == u"appended")
            QVERIFY(QFile::copy(single.dataFile(), chosen));
        // The right key is set, so the refusal has to come from the file's content and not from a
        // key that does not match.
        m.d.shop.ctx.settings.backupKey = single.key();
        QFile file(chosen);
        // Append creates the file when it does not exist, so one line serves both cases: 15 bytes
        // of plain text alone, or the same 15 bytes after a complete data file.
        QVERIFY(file.open(QIODevice::Append) && file.write("just some text\n") > 0);
    }
#ifndef _WIN32
    if (kind == u"fifo") {
        chosen = m.path("pipe.baf");
        // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody
        // does here, so code that simply opened the path would never return.
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    }
#endif
    const QStringList before = contents(m.db());
    if (kind == u"fifo") {
        // The file dialog refuses a FIFO itself; a path handed in another way must not hang.
        const RestoreResult result = RestoreServer(m.db(), chosen, single.key(), m.kept());
        QVERIFY(!result.restored);
        QCOMPARE(result.problem, QStringLiteral("它不是一个普通文件。"));
        // The lower function reports the same refusal by throwing, where RestoreServer() returns a
        // result with the problem in it.
        QVERIFY_THROWS_EXCEPTION(DbError, CopyShopOntoServer(m.db(), chosen, single.key()));
    } else {
        m.restore(chosen);
        QVERIFY2(m.d.shop.dialogs.lastText().startsWith(QStringLiteral("所选文件不是本系统的备份文件")),
                 qPrintable(m.d.shop.dialogs.lastText()));
    }
    QCOMPARE(contents(m.db()), before);
    // A refusal comes before the server's data is set aside, so no kept file may appear.
    QVERIFY(!QFileInfo::exists(m.kept()));
}

void tst_serverbackup::failedRestoreLeavesTheServersData()
{
    ServerMaintenance m;
    SingleComputerShop single;
    m.d.shop.ctx.settings.backupKey = single.key();
    const QStringList before = contents(m.db());
    // Failing at the last table is the hardest case: the other tables have been filled by then,
    // and all of that must be undone.
    m.d.shop.refuseWrites("jinhuojilu", "INSERT"); // the last table restored
    m.restore(single.dataFile());
    // The database's own error text has to reach the user.
    QVERIFY2(m.d.shop.dialogs.lastText().contains("boom"), qPrintable(m.d.shop.dialogs.lastText()));
    m.d.shop.allowWrites("jinhuojilu");
    QCOMPARE(contents(m.db()), before);
}

void tst_serverbackup::withoutBackupKeyNothingIsWritten()
{
    ServerMaintenance m;
    m.d.shop.ctx.settings.backupKey.clear();
    const QString backup = m.path("server.baf");
    m.backUp(backup);
    // The message names the setting that is empty, so the user knows what to look for in the
    // settings file.
    QVERIFY2(m.d.shop.dialogs.lastText().contains("backupKey"), qPrintable(m.d.shop.dialogs.lastText()));
    QVERIFY(!QFileInfo::exists(backup));
}

void tst_serverbackup::shopMovesOntoAServer()
{
    SingleComputerShop single;
    {
        // The block ends this connection before the move opens the same file.
        Database file = single.open();
        AddOperator(file, QStringLiteral("xiaowang"), QStringLiteral("secret"), false);
    }
    EmptyDatabase target;
    QTemporaryDir till;
    MoveShopOntoServer(till.path(), TestServer(target.name), TestServerPassword(), single.dataFile(), single.key());
    const Settings settings = Settings::loadRequiringPassword(QDir(till.path()).filePath(Settings::fileName()));
    // The old file's key becomes the server shop's backupKey, so backups made on the single
    // computer can still be restored after the move.
    QCOMPARE(settings.backupKey, single.key());
    Database server = OpenShop(settings, till.path());
    QCOMPARE(contents(server), contents(single.open()));
    // Signing in with the old password shows that the stored credentials moved in a usable form,
    // beyond looking equal as text.
    QVERIFY(CheckCredentials(server, QStringLiteral("xiaowang"), QStringLiteral("secret")).has_value());
    // A database that holds a shop already is refused, and the shop is left as it was.
    QTemporaryDir second;
    // A fresh folder is used, so the refusal can come only from the database, which the first move
    // has filled.
    QVERIFY_THROWS_EXCEPTION(DbError, MoveShopOntoServer(second.path(), TestServer(target.name), TestServerPassword(),
                                                         single.dataFile(), single.key()));
    QCOMPARE(contents(server), contents(single.open()));
}

void tst_serverbackup::setupMovesAShop_data()
{
    QTest::addColumn<bool>("backupElsewhere"); // else the shop's own config.dll, beside its kestrova.ini
    QTest::addColumn<bool>("namesSettings");   // --from-settings
    QTest::addColumn<bool>("onServer");        // --server given
    QTest::addColumn<QString>("refusal");      // empty: moved
    QTest::newRow("config.dll beside its settings") << false << false << true << QString();
    QTest::newRow("a backup, its settings named") << true << true << true << QString();
    // The copy lies in a folder without a kestrova.ini and no settings are named, so there is
    // nowhere to take its key from. The message must name the missing file.
    QTest::newRow("a backup without its key") << true << false << true << QStringLiteral("kestrova.ini");
    QTest::newRow("without a server") << false << false << false << QStringLiteral("--server");
}

void tst_serverbackup::setupMovesAShop()
{
    QFETCH(bool, backupElsewhere);
    QFETCH(bool, namesSettings);
    QFETCH(bool, onServer);
    QFETCH(QString, refusal);
    SingleComputerShop single;
    QTemporaryDir elsewhere;
    QString source = single.dataFile();
    if (backupElsewhere) {
        source = QDir(elsewhere.path()).filePath(QStringLiteral("last.baf"));
        // Only the data file is copied; the settings with the key stay in the shop's folder.
        QVERIFY(QFile::copy(single.dataFile(), source));
    }
    EmptyDatabase target;
    QTemporaryDir till;
    const ServerAddress server = TestServer(target.name);
    QStringList args{"--from", source, "--password-stdin"};
    if (onServer)
        args << "--server" << server.server << "--database" << server.database << "--user" << server.user;
    if (namesSettings)
        args << "--from-settings" << QDir(single.dir.path()).filePath(Settings::fileName());
    // The password goes through standard input as one line, hence the line end, and does not
    // appear among the arguments.
    const SetupRun run = RunSetup(till.path(), args, TestServerPassword().toUtf8() + '\n');
    const QString settingsFile = QDir(till.path()).filePath(Settings::fileName());
    if (!refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(refusal), qPrintable(run.output));
        // A refused setup leaves no settings file behind, so the folder does not look installed.
        QVERIFY(!QFileInfo::exists(settingsFile));
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
    const Settings settings = Settings::loadRequiringPassword(settingsFile);
    QCOMPARE(contents(OpenShop(settings, till.path())), contents(single.open()));
}

QTEST_MAIN(tst_serverbackup)
#include "tst_serverbackup.moc"
