/*
 * Sends a backup or a restore to the engine that holds the shop's data. The open connection's
 * storage() decides, so db must be open on entry to both functions.
 */
#include "ShopBackup.h"

#include "Database.h"
#include "ServerCopy.h"
#include "Settings.h"

QString BackUpShop(Database& db, const Settings& settings, const QString& dataFile, const QString& target,
                   const BackupWay& way)
{
    switch (db.storage()) {
    case Storage::DataFile:
        return BackUpDataFile(db, dataFile, settings.databasePassword, target, way);
    case Storage::Server:
        return BackUpServer(db, BackupKey(settings), target, way);
    }
    return {};
}

RestoreResult RestoreShop(Database& db, const Settings& settings, const QString& dataFile, const QString& source,
                          const Reconnect& connection, const Tick& tick)
{
    switch (db.storage()) {
    case Storage::DataFile:
        // Only this path uses connection: a data file is swapped on disk and must be closed for
        // it, while a server's rows are replaced over the open db.
        break;
    case Storage::Server:
        return RestoreServer(db, source, BackupKey(settings), KeptDataFilePath(dataFile), tick);
    }
    return RestoreDataFile(source, dataFile, settings.databasePassword, connection, tick);
}
