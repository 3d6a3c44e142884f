#include "ServerCopy.h"

#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "Settings.h"
#include "ShopCopy.h"
#include "Transaction.h"
#include "sqlcipher/DataFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

// The backup file builds its indexes over the rows in a large cache: with the engine's small
// default each of their pages is decrypted and encrypted again many times over.
constexpr int backupCacheKiB = 256 * 1024;

// A folder beside path for files being made: removed with what is left in it (a journal,
// a copy that failed its check) unless its file was renamed out.
void makeStage(QTemporaryDir& stage, const QString& path)
{
    if (!stage.isValid())
        throw FileError(QStringLiteral("无法在此文件夹中写入文件: %1\n%2")
                            .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()), stage.errorString()));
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
    ReplaceShopRows(server, data);
}

} // namespace

QString BackupKey(const Settings& settings)
{
    if (settings.keepsDataFile())
        return settings.databasePassword;
    if (settings.backupKey.isEmpty())
        throw SettingsError(QStringLiteral("设置文件中没有备份密钥 (backupKey), 无法备份或恢复服务器上的数据。"
                                           "请在设置文件中写入备份所用的密钥 (64 位十六进制数)。"));
    return settings.backupKey;
}

QString BackUpServer(Database& server, const QString& key, const QString& target, const BackupWay& way)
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
        file.dataFile().setCacheKiB(backupCacheKiB);
        CreateSchemaAround(file, [&] {
            const Snapshot oneMoment(server);
            CopyShopRows(server, file);
        });
    }
    if (way.reached)
        way.reached("copy on disk");
    if (const QString problem = DataFileProblem(made, key, DataFileCheck::Quick); !problem.isEmpty())
        throw DbError(QStringLiteral("备份副本检查未通过, 没有写入 %1。\n%2").arg(QDir::toNativeSeparators(target), problem));
    if (way.reached)
        way.reached("copy checked");
    const QString name = PlaceBackup(made, target, way);
    if (way.reached)
        way.reached("renamed");
    return name;
}

RestoreResult RestoreServer(Database& server, const QString& source, const QString& key, const QString& kept,
                            const Tick& tick)
{
    QTemporaryDir stage(StagingFolderBeside(kept));
    makeStage(stage, kept);
    const StagingFolderHold atWork(stage.path());
    // The chosen file is checked while the data it would replace is copied: one reads a
    // local file, the other the server, so neither waits on the other. The copy becomes the
    // kept one only once the file has passed: a refused file leaves the last restore's.
    // The server's connection stays on this thread alone, and no events are let in while
    // it is busy, so the check gives no ticks.
    QString problem;
    std::future<QString> checking = std::async(std::launch::async, [&] { return checkedCopy(source, key, stage, &problem); });
    const QString keptHere = stage.filePath(QStringLiteral("kept.baf"));
    BackUpServer(server, key, keptHere);
    const QString copy = checking.get();
    if (!problem.isEmpty())
        return {false, problem};
    PlaceBackup(keptHere, kept);
    if (tick)
        tick();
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
