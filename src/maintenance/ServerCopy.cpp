#include "ServerCopy.h"

#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>

namespace {

struct ShopTable {
    QString name;
    QString key;
    QStringList columns; // the key first
    bool numbered = true; // the key is an identity the server numbers
};

const ShopTable shopTables[] = {
    {QStringLiteral("admin"), QStringLiteral("ID"), {QStringLiteral("ID"), QStringLiteral("caozuoyuan"), QStringLiteral("mima"), QStringLiteral("isguanli")}},
    {QStringLiteral("leibie"), QStringLiteral("ID"), {QStringLiteral("ID"), QStringLiteral("leibie")}},
    {QStringLiteral("danwei"), QStringLiteral("ID"), {QStringLiteral("ID"), QStringLiteral("danwei")}},
    {QStringLiteral("pinpai"), QStringLiteral("ID"), {QStringLiteral("ID"), QStringLiteral("pinpai")}},
    {QStringLiteral("Huopin"), QStringLiteral("ID"),
     QStringLiteral("ID,hNo,hLeibie,hName,hGuige,hDanwei,hPinpai,hNum,hRukujia,hBak,jiecun").split(u',')},
    {QStringLiteral("xiaoshoujilu"), QStringLiteral("XID"),
     QStringLiteral("XID,xshijian,xNo,xName,xLeibie,xNum,xDanwei,xRukujia,xXiaojia,xLirun").split(u',')},
    {QStringLiteral("jinhuojilu"), QStringLiteral("JID"),
     QStringLiteral("JID,jshijian,jNo,jren,jRukujia,jNum,jBak").split(u',')},
    {QStringLiteral("lingshoujia"), QStringLiteral("lNo"), {QStringLiteral("lNo"), QStringLiteral("lJia")}, false},
    {QStringLiteral("xiaopiao"), QStringLiteral("PID"),
     QStringLiteral("PID,pNo,pshijian,pShike,pXuhao,pCaozuoyuan,pFukuan,pHeji,pZhekou,pYingshou,pShishou,pZhaoling")
         .split(u',')},
    // After the tickets and the sales rows its lines point to.
    {QStringLiteral("xiaopiaohang"), QStringLiteral("PHID"),
     QStringLiteral("PHID,phPID,phXID,phNo,phName,phGuige,phDanjia,phNum,phZhekou,phJine").split(u',')},
};

// Every row through the engines' bulk paths: a server's COPY, a data file's one prepared
// insert; a million sales go in seconds where a statement per few rows took a minute.
// The backup file gets a large cache while it builds its indexes over the rows: with the
// engine's small default each of their pages is decrypted and encrypted again many times.
constexpr int backupCacheKiB = 256 * 1024;

QString selectAll(const ShopTable& t)
{
    return QStringLiteral("select %1 from %2 order by %3").arg(t.columns.join(u','), t.name, t.key);
}

void copyTable(const Database& from, Database& to, const ShopTable& t)
{
    const std::unique_ptr<RowWriter> writer = to.writeRows(t.name, t.columns);
    from.readAll(selectAll(t), [&](RowValues row) { writer->add(row); });
    writer->finish();
}

void copyTableOntoServer(const Database& file, Database& server, const ShopTable& t)
{
    copyTable(file, server, t);
    if (!t.numbered)
        return;
    // New rows' keys follow on from the highest one restored.
    server.exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%2), 0) + 1, false) from %1")
                    .arg(t.name.toLower(), t.key.toLower()));
}

// A folder beside path for files being made: removed with what is left in it (a journal,
// a copy that failed its check) unless its file was renamed out.
void makeStage(QTemporaryDir& stage, const QString& path)
{
    if (!stage.isValid())
        throw FileError(QStringLiteral("无法在此文件夹中写入文件: %1\n%2")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), stage.errorString()));
}

void renameInto(const QString& from, const QString& target)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(target.toStdU16String()), ec);
    if (ec)
        throw FileError(QStringLiteral("无法写入文件 %1\n%2")
                            .arg(QDir::toNativeSeparators(target), QString::fromLocal8Bit(ec.message())));
}

// A copy of source in stage, taken and checked as a restore on a single computer takes and
// checks it; the chosen file itself is never opened by the engine. Empty problem when it passes.
QString checkedCopy(const QString& source, const QString& key, const QTemporaryDir& stage, QString* problem,
                    const Tick& tick = {})
{
    const QString copy = stage.filePath(QStringLiteral("restore.baf"));
    *problem = CopyChosenFile(source, key, copy, tick);
    return copy;
}

void replaceFromFile(Database& server, const QString& file, const QString& key)
{
    // A backup of an older version is brought up to this one's tables first (it is our copy).
    const Database data = OpenDataFile(file, key);
    ReplaceServerData(server, data);
}

} // namespace

QString BackupKey(const Settings& settings)
{
    if (!settings.isServerMode())
        return settings.databasePassword;
    if (settings.backupKey.isEmpty())
        throw SettingsError(QStringLiteral("设置文件中没有备份密钥 (backupKey), 无法备份或恢复服务器上的数据。"
                                           "请在设置文件中写入备份所用的密钥 (64 位十六进制数)。"));
    return settings.backupKey;
}

void BackUpServer(Database& server, const QString& key, const QString& target)
{
    QTemporaryDir stage(StagingFolderBeside(target));
    makeStage(stage, target);
    const StagingFolderHold atWork(stage.path());
    const QString made = stage.filePath(QStringLiteral("backup.baf"));
    {
        Database file = Database::create(made, key);
        // The shop's data, like a single computer's backups: its owner's alone.
        if (!QFile::setPermissions(made, QFile::ReadOwner | QFile::WriteOwner))
            throw FileError(QStringLiteral("无法设定文件 %1 的权限").arg(QDir::toNativeSeparators(made)));
        file.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(backupCacheKiB));
        CreateSchemaAround(file, [&] {
            Transaction snapshot(server);
            server.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
            for (const ShopTable& t : shopTables)
                copyTable(server, file, t);
            snapshot.commit();
        });
    }
    if (const QString problem = DataFileProblem(made, key, DataFileCheck::Quick); !problem.isEmpty())
        throw DbError(QStringLiteral("备份副本检查未通过, 没有写入 %1。\n%2").arg(QDir::toNativeSeparators(target), problem));
    renameInto(made, target);
}

namespace {

// The indexes of the shop's tables that no constraint needs, as the server would make them
// again. Kept up row by row they make a replacement of a million sales three times as
// long (each entry of a goods number compares without letter case); built once over the
// rows in place they take seconds.
QStringList plainIndexes(const Database& server, const QStringList& tables)
{
    const ResultSet rs = server.query(
        QStringLiteral("select indexdef from pg_indexes i where schemaname = current_schema() and tablename = any(?::text[]) "
                       "and not exists (select 1 from pg_constraint c where c.conindid = format('%I.%I', i.schemaname, "
                       "i.indexname)::regclass)"),
        {u'{' + tables.join(u',').toLower() + u'}'});
    QStringList made;
    for (int r = 0; r < rs.recordCount(); ++r)
        made << rs.value(r, 0).toString();
    return made;
}

} // namespace

void ReplaceServerData(Database& server, const Database& file)
{
    QStringList names;
    for (const ShopTable& t : shopTables)
        names << t.name;
    const QStringList indexes = plainIndexes(server, names);
    server.exec(QStringLiteral("truncate %1").arg(names.join(u',')));
    static const QRegularExpression named(QStringLiteral("^CREATE (?:UNIQUE )?INDEX (\\S+) ON "));
    for (const QString& index : indexes)
        server.exec(QStringLiteral("drop index %1").arg(named.match(index).captured(1)));
    for (const ShopTable& t : shopTables)
        copyTableOntoServer(file, server, t);
    for (const QString& index : indexes)
        server.exec(index);
}

RestoreResult RestoreServer(Database& server, const QString& source, const QString& key, const QString& kept,
                            const Tick& tick)
{
    QTemporaryDir stage(StagingFolderBeside(kept));
    makeStage(stage, kept);
    const StagingFolderHold atWork(stage.path());
    QString problem;
    const QString copy = checkedCopy(source, key, stage, &problem, tick);
    if (!problem.isEmpty())
        return {false, problem};
    BackUpServer(server, key, kept);
    Transaction tx(server);
    // Its kept copy made, the restore waits its turn behind the other tills' work, however
    // long that is (a stopped till's is ended by the server).
    server.exec(QStringLiteral("set local lock_timeout = 0"));
    replaceFromFile(server, copy, key);
    tx.commit();
    return {true, {}};
}

void CopyShopOntoServer(Database& server, const QString& source, const QString& key)
{
    QTemporaryDir stage(QDir(QDir::tempPath()).filePath(QStringLiteral("kestrova-XXXXXX")));
    makeStage(stage, QDir::tempPath());
    QString problem;
    const QString copy = checkedCopy(source, key, stage, &problem);
    if (!problem.isEmpty())
        throw DbError(QStringLiteral("%1 不能搬到服务器上: %2").arg(QDir::toNativeSeparators(source), problem));
    replaceFromFile(server, copy, key);
}
