/*
 * Builds a shop of its own for each test, as a data file in a temporary folder or, when
 * KESTROVA_TEST_ENGINE is "server", as a database on the test PostgreSQL server. There an empty
 * shop is copied from a template that is made once per build, while one with demo data is created
 * in full. Either way the shop is then opened through ctx, wired to the scripted dialogs and
 * launcher, and the destructor drops a server database again. The remaining methods fill and
 * inspect the shop and hide where the two engines differ.
 */
#include "TestShop.h"

#include "Installation.h"
#include "Locale.h"
#include "Operators.h"
#include "ParameterLists.h"

#include "DbError.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

QString serverFolder()
{
    const QString folder = qEnvironmentVariable("KESTROVA_TEST_SERVER");
    if (folder.isEmpty())
        throw std::runtime_error("KESTROVA_TEST_SERVER is not set: the server tests run under ./test.sh, which starts "
                                 "the test server (or: scripts/test-server.sh start FOLDER; export KESTROVA_TEST_SERVER=FOLDER)");
    return folder;
}

// Runs one statement in the server's maintenance database.
void onMaintenanceDatabase(const QString& sql)
{
    // PostgreSQL refuses to drop the database a session is connected to, so such statements run
    // from the postgres database.
    Database db = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
    db.exec(sql);
}

QString digest(const QString& text)
{
    // Twelve hex digits keep the names short: the longest, a template still being made, has 12 +
    // 12 + 1 + 12 + 7 = 44 characters, within PostgreSQL's limit of 63 bytes.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

// This test program, and its build: an installation made by another build may have other
// tables.
QString programName()
{
    // Made from the path, not the content, so builds at the same place share this prefix and
    // dropEarlierBuilds can find them.
    return QStringLiteral("kt_template_%1_").arg(digest(QCoreApplication::applicationFilePath()));
}

QString buildName()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // A rebuilt program differs in size or modification time and so gets a template of its own.
    return digest(QString::number(program.size()) + u'|' + QString::number(program.lastModified().toMSecsSinceEpoch()));
}

// The templates earlier builds of this program left on a server that outlived them.
void dropEarlierBuilds(Database& server, const QString& name)
{
    // The names contain underscores, which LIKE would take as wildcards; starts_with compares them
    // literally.
    const ResultSet earlier = server.query(QStringLiteral("select datname from pg_database where starts_with(datname, ?) and datname <> ?"),
                                           {programName(), name});
    for (int row = 0; row < earlier.recordCount(); ++row)
        server.exec(QStringLiteral("drop database %1 with (force)").arg(earlier.value(row, 0).toString()));
}

// A new, empty shop on the test server, made once for this build and copied for each test
// shop: the server copies a database much faster than it runs every table's creation.
// Made under another name and renamed when whole, so a failed making leaves no half shop.
QString templateShop()
{
    static const QString name = programName() + buildName();
    static bool made = false;
    if (made)
        return name;
    Database server = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
    server.query(QStringLiteral("select pg_advisory_lock(hashtext(?))"), {name}); // another run of this program
    // Declared after server, so it runs while that connection is still open, also when making the
    // template throws.
    const auto unlock = qScopeGuard(
        [&] { server.query(QStringLiteral("select pg_advisory_unlock(hashtext(?))"), {name}); });
    // Asked only under the lock: a run that had to wait for another finds the finished template
    // here and does not make a second.
    if (server.query(QStringLiteral("select 1 from pg_database where datname = ?"), {name}).isEmpty()) {
        dropEarlierBuilds(server, name);
        const QString making = name + QStringLiteral("_making");
        // A making that was cut short can have left this database behind, and creating it again
        // would fail.
        server.exec(QStringLiteral("drop database if exists %1 with (force)").arg(making));
        server.exec(QStringLiteral("create database %1").arg(making));
        // The files written beside this installation are not kept; writeServerSettings gives each
        // copied shop its own.
        QTemporaryDir folder;
        CreateServerInstallation(folder.path(), TestServer(making), TestServerPassword(), QStringLiteral("admin"),
                                 QStringLiteral("pw"), false);
        server.exec(QStringLiteral("alter database %1 rename to %2").arg(making, name));
    }
    made = true;
    return name;
}

// The settings a server installation writes beside the program, for database.
void writeServerSettings(const QString& folder, const QString& database)
{
    Settings settings = Settings::defaults();
    settings.server = TestServer(database);
    settings.databasePassword = TestServerPassword();
    // Each shop gets a new random key of 32 bytes, kept in the settings as 64 hex digits.
    QByteArray key(32, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    settings.backupKey = QString::fromLatin1(key.toHex());
    settings.save(QDir(folder).filePath(Settings::fileName()));
}

} // namespace

ServerAddress TestServer(const QString& database)
{
    ServerAddress a;
    a.server = serverFolder();
    a.database = database;
    a.user = QStringLiteral("kestrova_test");
    return a;
}

QString TestServerPassword()
{
    QFile file(QDir(serverFolder()).filePath(QStringLiteral("password")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the test server's password cannot be read");
    return QString::fromLatin1(file.readAll()).trimmed();
}

bool TestShop::onServer()
{
    return qEnvironmentVariable("KESTROVA_TEST_ENGINE") == u"server";
}

TestShop::TestShop(bool demo)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    if (onServer()) {
        static int made = 0;
        // The process id separates programs running at once, the counter the shops within one: the
        // second shop of process 812 is kt_812_2.
        database_ = QStringLiteral("kt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        if (demo) {
            onMaintenanceDatabase(QStringLiteral("create database %1").arg(database_));
            CreateServerInstallation(dir_.path(), TestServer(database_), TestServerPassword(), QStringLiteral("admin"),
                                     QStringLiteral("pw"), true);
        } else {
            // PostgreSQL copies a template only while no other session is connected to it, so
            // nothing may keep a connection to it open. The copy brings along the administrator
            // the template was made with.
            onMaintenanceDatabase(QStringLiteral("create database %1 template %2").arg(database_, templateShop()));
            writeServerSettings(dir_.path(), database_);
        }
    } else {
        CreateInstallation(dir_.path(), QStringLiteral("admin"), QStringLiteral("pw"), demo);
    }
    // openDataFolder takes no argument, so the folder has to be set in ctx first.
    ctx.folder = dir_.path();
    ctx.openDataFolder();
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
}

void TestShop::signIn(const QString& name)
{
    const ResultSet rs = db().query(QStringLiteral("select ID, isguanli from admin where caozuoyuan = ?"), {name});
    if (rs.isEmpty())
        throw std::runtime_error("no such operator");
    ctx.session = {name, rs.value(0, 1).toBool(), rs.value(0, 0).toLongLong()};
}

TestShop::~TestShop()
{
    if (database_.isEmpty())
        return;
    // The shop's own connection is closed before its database is dropped.
    ctx.db.reset();
    try {
        // An exception leaving a destructor would end the test program, so a failed drop becomes a
        // warning that names the database.
        onMaintenanceDatabase(QStringLiteral("drop database %1 with (force)").arg(database_));
    } catch (const DbError& e) {
        qWarning("test database %s left on the server: %s", qPrintable(database_), qPrintable(e.text()));
    }
}

void TestShop::addOperator(const QString& name, const QString& password, bool admin)
{
    AddOperator(db(), name, password, admin);
}

void TestShop::addListValues(const QStringList& categories, const QStringList& units, const QStringList& brands)
{
    for (const QString& value : categories)
        AddParameterValue(db(), ParameterList::Category, value);
    for (const QString& value : units)
        AddParameterValue(db(), ParameterList::Unit, value);
    for (const QString& value : brands)
        AddParameterValue(db(), ParameterList::Brand, value);
}

qint64 TestShop::addGoods(const QString& no, double num, double price, const QString& name)
{
    // The stock value jiecun is stored as number times price, so 3 pieces at 20 give 60. The
    // columns not passed in get the same fixed values for each row.
    db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                             "hBak, jiecun) values (?, '男装', ?, 'L', '件', '北屿', ?, ?, '有待添加中...', ?)"),
              {no, name, num, price, num * price});
    return db().lastInsertId();
}

QVariant TestShop::scalar(const QString& sql, const Params& params)
{
    const ResultSet rs = db().query(sql, params);
    // No row gives an invalid QVariant, which toLongLong() turns into 0; a test that must tell the
    // two apart has to check isValid().
    return rs.isEmpty() ? QVariant() : rs.value(0, 0);
}

QString TestShop::missingTableText(const QString& table)
{
    // PostgreSQL folds unquoted names to lower case, so a missing Huopin is reported as huopin.
    if (onServer())
        return QStringLiteral("relation \"%1\" does not exist").arg(table.toLower());
    return QStringLiteral("no such table: %1").arg(table);
}

QString TestShop::engineText(const QString& shown)
{
    // Drops the first line: "lead", a line break and "reason" leave "reason". On the server a text
    // of one line gives empty text.
    return onServer() ? shown.section(u'\n', 1) : shown;
}

void TestShop::refuseWrites(const QString& table, const QString& event)
{
    if (!onServer()) {
        // A TEMP trigger belongs to this connection and is not stored in the data file, so writes
        // through another connection are not refused.
        db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                      .arg(table, event));
        return;
    }
    // The function is shared by the triggers of all refused tables, hence "or replace" here, and
    // allowWrites leaves it in place.
    db().exec(QStringLiteral("create or replace function refuse_write() returns trigger language plpgsql as "
                             "$f$ begin raise exception 'boom'; end $f$"));
    // It fires for each row, so a statement that touches none still succeeds. The name holds only
    // the table, so refusing a second event on it needs allowWrites first.
    db().exec(QStringLiteral("create trigger refuse_%1 before %2 on %1 for each row execute function refuse_write()")
                  .arg(table, event));
}

void TestShop::allowWrites(const QString& table)
{
    db().exec(onServer() ? QStringLiteral("drop trigger refuse_%1 on %1").arg(table)
                         : QStringLiteral("DROP TRIGGER temp.refuse_%1").arg(table));
}

qint64 TestShop::rowsWritten()
{
    if (!onServer())
        return scalar(QStringLiteral("select total_changes()")).toLongLong();
    // PostgreSQL sessions hold their counts back for a while; without this the sum could miss the
    // latest writes.
    scalar(QStringLiteral("select pg_stat_force_next_flush()"));
    return scalar(QStringLiteral("select coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) from pg_stat_user_tables"))
        .toLongLong();
}

void PinTestLocale()
{
    // The application object must exist before this is called, because instance() is null until
    // then and is dereferenced here.
    UseChinese(*QCoreApplication::instance());
}
