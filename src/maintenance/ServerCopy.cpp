#include "ServerCopy.h"

#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    {QStringLiteral("dianpuxinxi"), QStringLiteral("ID"),
     QStringLiteral("ID,dMingcheng,dDizhi,dDianhua,dYejiao").split(u','), false},
    {QStringLiteral("pandian"), QStringLiteral("PID"),
     QStringLiteral("PID,pRiqi,pShike,pFanwei,pCaozuoyuan,pTiaozheng,pZhuangtai,pJzRiqi,pJzShijian,pJizhangren,pYuanyin").split(u',')},
    {QStringLiteral("pandianhang"), QStringLiteral("PHID"), QStringLiteral("PHID,PID,phNo,phYingyou,phShipan").split(u',')},
    {QStringLiteral("kucuntiaozheng"), QStringLiteral("TID"),
     QStringLiteral("TID,tPID,tRiqi,tShijian,tNo,tName,tYingyou,tShipan,tBiandong,tQian,tHou,tChayi,tRukujia,"
                    "tCaozuoyuan,tYuanyin").split(u',')},
    {QStringLiteral("zuidikucun"), QStringLiteral("zNo"), QStringLiteral("zNo,zZuidi,zDi").split(u','), false},
};

// Rows go several to a statement: one statement each would make a large copy wait on the
// link (a server) or on preparing it again (a data file). A data file of this engine's
// version takes at most 999 values a statement.
constexpr int backupCacheKiB = 256 * 1024;

int rowsPerInsert(const Database& to, const ShopTable& t)
{
    return to.isServer() ? 500 : 999 / int(t.columns.size());
}

QString selectAll(const ShopTable& t)
{
    return QStringLiteral("select %1 from %2 order by %3").arg(t.columns.join(u','), t.name, t.key);
}

QString insertRows(const ShopTable& t, int rows)
{
    QStringList marks(t.columns.size(), QStringLiteral("?"));
    const QString one = u'(' + marks.join(u',') + u')';
    QStringList all(rows, one);
    return QStringLiteral("insert into %1 (%2) values %3").arg(t.name, t.columns.join(u','), all.join(u','));
}

void readRows(const Database& from, const ShopTable& t, const std::function<void(const QVariantList&)>& row)
{
    QVariantList values;
    from.forEachRow(selectAll(t), {}, [](const QStringList&) {}, [&](RowValues r) {
        values.clear();
        for (const RowValue& v : r)
            values << v.toVariant();
        row(values);
        return true;
    });
}

void copyTable(const Database& from, Database& to, const ShopTable& t)
{
    const int most = rowsPerInsert(to, t);
    const QString full = insertRows(t, most);
    Params batch;
    int rows = 0;
    const auto flush = [&] {
        if (rows > 0)
            to.exec(rows == most ? full : insertRows(t, rows), batch);
        batch.clear();
        rows = 0;
    };
    readRows(from, t, [&](const QVariantList& r) {
        batch += r;
        if (++rows == most)
            flush();
    });
    flush();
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
        // Every row lands in the two indexes of its table at a place of its own; with the
        // engine's small default cache each such page is decrypted and encrypted again
        // many times over (a million sales: three times as long).
        file.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(backupCacheKiB));
        CreateSchema(file);
        Transaction snapshot(server);
        server.exec(QStringLiteral("set transaction isolation level repeatable read, read only"));
        Transaction filling(file);
        for (const ShopTable& t : shopTables)
            copyTable(server, file, t);
        filling.commit();
        snapshot.commit();
    }
    if (const QString problem = DataFileProblem(made, key, DataFileCheck::Quick); !problem.isEmpty())
        throw DbError(QStringLiteral("备份副本检查未通过, 没有写入 %1。\n%2").arg(QDir::toNativeSeparators(target), problem));
    renameInto(made, target);
}

void ReplaceServerData(Database& server, const Database& file)
{
    QStringList names;
    for (const ShopTable& t : shopTables)
        names << t.name;
    server.exec(QStringLiteral("truncate %1").arg(names.join(u',')));
    for (const ShopTable& t : shopTables)
        copyTableOntoServer(file, server, t);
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
