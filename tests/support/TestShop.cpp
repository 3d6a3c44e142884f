#include "TestShop.h"

#include "Installation.h"
#include "Locale.h"
#include "Operators.h"
#include "ParameterLists.h"

#include "DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
    Database db = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
    db.exec(sql);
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
        database_ = QStringLiteral("kt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        onMaintenanceDatabase(QStringLiteral("create database %1").arg(database_));
        CreateServerInstallation(dir_.path(), TestServer(database_), TestServerPassword(), QStringLiteral("admin"),
                                 QStringLiteral("pw"), demo);
    } else {
        CreateInstallation(dir_.path(), QStringLiteral("admin"), QStringLiteral("pw"), demo);
    }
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
    ctx.db.reset();
    try {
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
    db().exec(QStringLiteral("insert into Huopin (hNo, hLeibie, hName, hGuige, hDanwei, hPinpai, hNum, hRukujia, "
                             "hBak, jiecun) values (?, '男装', ?, 'L', '件', '北屿', ?, ?, '有待添加中...', ?)"),
              {no, name, num, price, num * price});
    return db().lastInsertId();
}

QVariant TestShop::scalar(const QString& sql, const Params& params)
{
    const ResultSet rs = db().query(sql, params);
    return rs.isEmpty() ? QVariant() : rs.value(0, 0);
}

QString TestShop::missingTableText(const QString& table)
{
    if (onServer())
        return QStringLiteral("relation \"%1\" does not exist").arg(table.toLower());
    return QStringLiteral("no such table: %1").arg(table);
}

QString TestShop::engineText(const QString& shown)
{
    return onServer() ? shown.section(u'\n', 1) : shown;
}

void TestShop::refuseWrites(const QString& table, const QString& event)
{
    if (!onServer()) {
        db().exec(QStringLiteral("CREATE TEMP TRIGGER refuse_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                      .arg(table, event));
        return;
    }
    db().exec(QStringLiteral("create or replace function refuse_write() returns trigger language plpgsql as "
                             "$f$ begin raise exception 'boom'; end $f$"));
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
    scalar(QStringLiteral("select pg_stat_force_next_flush()"));
    return scalar(QStringLiteral("select coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) from pg_stat_user_tables"))
        .toLongLong();
}

void PinTestLocale()
{
    UseChinese(*QCoreApplication::instance());
}
