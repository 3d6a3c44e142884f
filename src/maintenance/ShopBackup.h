#pragma once

#include "DataFileCopy.h"

#include <QString>

class Database;
struct Settings;

// The one entry for a backup and one for a restore, wherever the shop's data lives: the
// data-management window and the setup tool call these, never a copy of one engine.

// Backs the shop's data up into target (or the free name way asks for): the data file's
// byte copy on a single computer, the server's rows in a data file of that form in server
// mode. Gives the name the backup took.
QString BackUpShop(Database& db, const Settings& settings, const QString& dataFile, const QString& target,
                   const BackupWay& way = {});

// Puts the data of the backup source in place of the shop's, once it has passed every check;
// keeps the data it replaces at KeptDataFilePath(dataFile). connection closes and reopens
// the shared connection around a data file's replacement.
RestoreResult RestoreShop(Database& db, const Settings& settings, const QString& dataFile, const QString& source,
                          const Reconnect& connection, const Tick& tick = {});
