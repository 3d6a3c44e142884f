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

QString PrepareShopFolder(const QString& programFolder)
{
    const QString folder = ShopFolder(programFolder);
    if (folder.isEmpty())
        throw SettingsError(QStringLiteral("系统没有给出用户的数据文件夹, 无法确定店铺数据存放的位置。"));
    MakeShopFolder(folder);
    return folder;
}
