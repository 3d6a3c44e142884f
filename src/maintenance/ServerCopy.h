#pragma once

#include "DataFileCopy.h"

#include <QString>

class Database;
struct Settings;

// A server shop's backups are data files in the same encrypted form a single computer
// writes, so that either restores onto the other. They are keyed with the settings'
// backupKey (the role's password opens the server, not a file).

// The key of this installation's backups: backupKey on a server, databasePassword in a
// data file. Throws SettingsError when a server installation has none.
QString BackupKey(const Settings& settings);

// Writes the server's data, read in one repeatable-read snapshot, into a new data file
// keyed with key, checks it, and only then renames it to target; until then target is
// left as it was; way as for a data file's backup. Gives the name the backup took.
// Throws DbError or FileError.
QString BackUpServer(Database& server, const QString& key, const QString& target, const BackupWay& way = {});

// Checks a copy of source as a restore on a data file does, while it copies the server's
// current data; once the copy of source has passed, that data becomes kept and source's
// replaces it in one transaction: other tills see the old data or the new, never a mix.
// A refused source leaves kept as it was.
RestoreResult RestoreServer(Database& server, const QString& source, const QString& key, const QString& kept,
                            const Tick& tick = {});

// Checks a copy of source (a backup or a config.dll) and makes its data that of the
// server's new, empty schema: the first step of moving a shop onto a server. Throws
// DbError with the reason when source is refused.
void CopyShopOntoServer(Database& server, const QString& source, const QString& key);
