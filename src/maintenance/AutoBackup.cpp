#include "AutoBackup.h"

#include "DataFileCopy.h"
#include "Database.h"
#include "Failure.h"
#include "FileSync.h"
#include "Schema.h"
#include "ShopBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace {

const QString group = QStringLiteral("autoBackup");
const QString defaultFolderName = QStringLiteral("backups");

// Writes keys of the [autoBackup] part. QSettings writes the whole file again, and would
// write a value it read as a list (a passphrase with a comma) in another form; the shop's
// own settings are therefore written again afterwards in their own form.
void writeKeys(const QString& settingsFile, const std::function<void(QSettings&)>& write)
{
    const Settings shop = Settings::loadPasswordOptional(settingsFile);
    {
        QSettings ini(settingsFile, QSettings::IniFormat);
        ini.beginGroup(group);
        write(ini);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw SettingsError(QStringLiteral("无法写入设置文件 %1").arg(QDir::toNativeSeparators(settingsFile)));
    }
    shop.save(settingsFile);
    SyncFolder(QFileInfo(settingsFile).absolutePath()); // the new file's rename, as every other
}

QString timeText(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}

// The folder ready to take a backup, or why it is not. Only the default folder is made: a
// folder elsewhere that is missing is most likely a stick not plugged in, and making it
// would put the backups on the computer's own disk under the stick's name.
QString folderProblem(const AutoBackupSettings& autoBackup, const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return {};
    if (autoBackup.isDefaultFolder() && QDir().mkpath(folder))
        return {};
    return QStringLiteral("找不到文件夹 %1 (U 盘或网络盘没有接上?)").arg(QDir::toNativeSeparators(folder));
}

// A taken name moves on by a second: the name still says when the backup was made.
BackupWay freshNames(const AutoBackupJob& job, const QString& folder)
{
    BackupWay way;
    way.freshName = [now = job.now, folder](int i) { return QDir(folder).filePath(AutoBackupName(now.addSecs(i))); };
    way.reached = job.reached;
    way.momentMemory = job.momentMemory;
    return way;
}

QString backUp(const AutoBackupJob& job, const QString& target, const BackupWay& way)
{
    Database db = OpenShop(job.settings, job.shopFolder);
    return BackUpShop(db, job.settings, QDir(job.shopFolder).filePath(Settings::dataFileName()), target, way);
}

// Removes the older backups the rotation lets go; one that cannot be removed stays for the
// next time.
QStringList rotate(const QString& folder, const AutoBackupJob& job)
{
    const QDir dir(folder);
    QStringList removed;
    for (const QString& name : BackupsToRemove(dir.entryList(QDir::Files), job.now, job.autoBackup.keep))
        if (QFile::remove(dir.filePath(name)))
            removed << name;
    return removed;
}

} // namespace

AutoBackupSettings AutoBackupSettings::load(const QString& settingsFile)
{
    AutoBackupSettings a;
    const QSettings ini(settingsFile, QSettings::IniFormat);
    const auto value = [&](const char* key, const QVariant& fallback) {
        return ini.value(group + u'/' + QLatin1String(key), fallback);
    };
    a.enabled = value("enabled", a.enabled).toBool();
    a.folder = value("folder", a.folder).toString();
    a.atClose = value("atClose", a.atClose).toBool();
    a.daily = value("daily", a.daily).toBool();
    a.dailyHour = std::clamp(value("dailyHour", a.dailyHour).toInt(), 0, 23);
    a.keep.daily = std::max(1, value("keepDaily", a.keep.daily).toInt());
    a.keep.monthly = std::max(0, value("keepMonthly", a.keep.monthly).toInt());
    a.remindAfterDays = std::max(0, value("remindAfterDays", a.remindAfterDays).toInt());
    a.backsUpServer = value("backsUpServer", a.backsUpServer).toBool();
    a.lastTime = QDateTime::fromString(value("lastTime", {}).toString(), Qt::ISODate);
    a.lastSize = value("lastSize", 0).toLongLong();
    a.lastPlace = value("lastPlace", {}).toString();
    a.lastAutoTime = QDateTime::fromString(value("lastAutoTime", {}).toString(), Qt::ISODate);
    return a;
}

void AutoBackupSettings::saveChoices(const QString& settingsFile) const
{
    writeKeys(settingsFile, [this](QSettings& ini) {
        ini.setValue(QStringLiteral("enabled"), enabled);
        ini.setValue(QStringLiteral("folder"), folder.trimmed());
        ini.setValue(QStringLiteral("atClose"), atClose);
        ini.setValue(QStringLiteral("daily"), daily);
        ini.setValue(QStringLiteral("dailyHour"), dailyHour);
        ini.setValue(QStringLiteral("keepDaily"), keep.daily);
        ini.setValue(QStringLiteral("keepMonthly"), keep.monthly);
        ini.setValue(QStringLiteral("remindAfterDays"), remindAfterDays);
        ini.setValue(QStringLiteral("backsUpServer"), backsUpServer);
    });
}

QString AutoBackupSettings::folderIn(const QString& shopFolder) const
{
    if (isDefaultFolder())
        return QDir(shopFolder).filePath(defaultFolderName);
    return QDir(shopFolder).absoluteFilePath(QDir::fromNativeSeparators(folder.trimmed()));
}

bool MakesAutoBackups(const AutoBackupSettings& autoBackup, const Settings& settings)
{
    return autoBackup.enabled && (settings.keepsDataFile() || autoBackup.backsUpServer);
}

bool DailyBackupDue(const AutoBackupSettings& autoBackup, const QDateTime& now)
{
    if (!autoBackup.daily)
        return false;
    const QDateTime from(now.date(), QTime(autoBackup.dailyHour, 0));
    if (now < from)
        return false;
    const QDateTime last = autoBackup.lastAutoTime;
    return !last.isValid() || last < from || last > now;
}

void RecordAutoBackupTime(const QString& settingsFile, const QDateTime& when)
{
    writeKeys(settingsFile, [&](QSettings& ini) { ini.setValue(QStringLiteral("lastAutoTime"), when.toString(Qt::ISODate)); });
}

std::optional<BackupRecord> LastShopBackup(const Database& db, const AutoBackupSettings& autoBackup)
{
    if (std::optional<BackupRecord> last = LastBackup(db))
        return last;
    if (!autoBackup.lastTime.isValid())
        return std::nullopt;
    return BackupRecord{autoBackup.lastTime, autoBackup.lastSize, autoBackup.lastPlace, ThisComputer(), false};
}

AutoBackupOutcome RunAutoBackup(const AutoBackupJob& job)
{
    AutoBackupOutcome outcome;
    outcome.when = job.now;
    const QString folder = job.autoBackup.folderIn(job.shopFolder);
    if (QString problem = folderProblem(job.autoBackup, folder); !problem.isEmpty()) {
        outcome.skipped = problem;
        return outcome;
    }
    try {
        const QString target = QDir(folder).filePath(AutoBackupName(job.now));
        outcome.place = backUp(job, target, freshNames(job, folder));
        outcome.size = QFileInfo(outcome.place).size();
        outcome.done = true;
        if (job.reached)
            job.reached("before the rotation");
        outcome.removed = rotate(folder, job);
    } catch (const Failure& e) {
        outcome.skipped = e.text();
    } catch (const std::exception& e) {
        outcome.skipped = QString::fromLocal8Bit(e.what());
    }
    return outcome;
}

QString AutoBackupNote(const AutoBackupOutcome& outcome)
{
    if (outcome.done)
        return QStringLiteral("自动备份已完成: %1, %2, %3")
            .arg(timeText(outcome.when), sizeText(outcome.size), QFileInfo(outcome.place).fileName());
    // One line: the reason's first line is enough beside the counter.
    return QStringLiteral("自动备份没有完成 (%1), 下次再试: %2")
        .arg(timeText(outcome.when), outcome.skipped.section(u'\n', 0, 0) + u' ' + outcome.skipped.section(u'\n', 1).simplified());
}
