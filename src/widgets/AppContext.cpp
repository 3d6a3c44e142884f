/*
 * Keeps the shared connection behind database(), which throws while none is open. openDataFolder
 * loads the settings before it opens the database, because OpenShop takes them as input.
 * closeDatabase and reopenDatabase bracket work that needs the data file released.
 */
#include "AppContext.h"

#include "DbError.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>

namespace {

[[noreturn]] void notOpen()
{
    throw ProgrammingError(QStringLiteral("数据文件没有打开。"));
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
    // The old connection goes first; when OpenShop then throws, db stays empty and database()
    // throws too.
    db.reset();
    db = OpenShop(settings, folder);
}
