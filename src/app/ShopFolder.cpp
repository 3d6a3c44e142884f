#include "ShopFolder.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

void NameShopProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
}

QString ShopFolder(const QString& programFolder)
{
    if (QFileInfo::exists(QDir(programFolder).filePath(Settings::fileName())))
        return programFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void MakeShopFolder(const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        throw SettingsError(QStringLiteral("无法建立数据文件夹 %1: 那里已有一个同名的文件。").arg(shown));
    if (info.isDir())
        return;
    // The folder holds the key of the data file: nobody but its owner may look in, from the
    // moment it exists.
    const QString parent = info.absolutePath();
    if (!QDir().mkpath(parent)
        || !QDir(parent).mkdir(info.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw SettingsError(QStringLiteral("无法建立数据文件夹 %1: 没有权限或路径无效。").arg(shown));
}

namespace {

// What of a shop a folder holds: its data file, the copy a restore kept, backups (also in a
// backups folder).
QStringList shopFilesIn(const QString& folder)
{
    const QDir dir(folder);
    const QStringList patterns{Settings::dataFileName(), QStringLiteral("*.baf")};
    QStringList found = dir.entryList(patterns, QDir::Files | QDir::Hidden);
    const QDir backups(dir.filePath(QStringLiteral("backups")));
    for (const QString& name : backups.entryList({QStringLiteral("*.baf")}, QDir::Files | QDir::Hidden))
        found << QDir(QStringLiteral("backups")).filePath(name);
    return found;
}

// A portable shop whose settings file went missing would otherwise be passed over for the
// user's data folder, where an empty new shop is offered and the owner believes the data lost.
void refuseShopWithoutItsKey(const QString& programFolder)
{
    if (QFileInfo::exists(QDir(programFolder).filePath(Settings::fileName())))
        return;
    const QStringList found = shopFilesIn(programFolder);
    if (found.isEmpty())
        return;
    const QString folder = QDir::toNativeSeparators(programFolder);
    throw SettingsError(
        QStringLiteral("找不到设置文件 %1。\n本程序所在的文件夹 %2 中有店铺的数据 (%3), 它们只能用这个设置文件中保存的"
                       "密钥打开。请把原来的 %4 放回 %2 (例如从与备份一起保存的副本)。没有它, 这些数据打不开; "
                       "本程序不会在别处新建店铺。")
            .arg(QDir::toNativeSeparators(QDir(programFolder).filePath(Settings::fileName())), folder,
                 found.join(QStringLiteral(", ")), Settings::fileName()));
}

} // namespace

QString PrepareShopFolder(const QString& programFolder)
{
    refuseShopWithoutItsKey(programFolder);
    const QString folder = ShopFolder(programFolder);
    if (folder.isEmpty())
        throw SettingsError(QStringLiteral("系统没有给出用户的数据文件夹, 无法确定店铺数据存放的位置。"));
    MakeShopFolder(folder);
    return folder;
}
