#include "ShopBackup.h"

#include "Database.h"
#include "ServerCopy.h"
#include "Settings.h"

void BackUpShop(Database& db, const Settings& settings, const QString& dataFile, const QString& target)
{
    switch (db.storage()) {
    case Storage::DataFile:
        return BackUpDataFile(db, dataFile, settings.databasePassword, target);
    case Storage::Server:
        return BackUpServer(db, BackupKey(settings), target);
    }
}

RestoreResult RestoreShop(Database& db, const Settings& settings, const QString& dataFile, const QString& source,
                          const Reconnect& connection, const Tick& tick)
{
    switch (db.storage()) {
    case Storage::DataFile:
        break;
    case Storage::Server:
        return RestoreServer(db, source, BackupKey(settings), KeptDataFilePath(dataFile), tick);
    }
    return RestoreDataFile(source, dataFile, settings.databasePassword, connection, tick);
}
