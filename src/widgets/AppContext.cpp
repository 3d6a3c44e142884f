#include "AppContext.h"

#include "DbError.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

[[noreturn]] void notOpen()
{
    throw DbError(QStringLiteral("数据文件没有打开。"));
}

} // namespace

void EndProgram()
{
    // exit(), not quit(): quit() lets windows refuse, and the switch window refuses to close.
    QCoreApplication::exit(0);
}

Database& AppContext::database()
{
    if (!db)
        notOpen();
    return *db;
}

const Database& AppContext::database() const
{
    if (!db)
        notOpen();
    return *db;
}

QString AppContext::dataFilePath() const
{
    return QDir(folder).filePath(Settings::dataFileName());
}

QString AppContext::settingsFilePath() const
{
    return QDir(folder).filePath(Settings::fileName());
}

void AppContext::openDataFolder()
{
    settings = Settings::loadRequiringPassword(settingsFilePath());
    reopenDatabase();
}

void AppContext::closeDatabase()
{
    db.reset();
}

void AppContext::reopenDatabase()
{
    db.reset();
    const QString path = dataFilePath();
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("找不到数据文件 %1").arg(QDir::toNativeSeparators(path)));
    db = OpenDataFile(path, settings.databasePassword);
}
