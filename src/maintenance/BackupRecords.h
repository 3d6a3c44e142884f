#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class Database;

// The shop's record of its backups that succeeded, kept with its data: on a server every
// till reads the one record, whichever till made the backup.
struct BackupRecord {
    QDateTime when;   // by the clock of the till that made it
    qint64 size = 0;
    QString place;    // the file, as that till names it
    QString computer; // that till's
    bool automatic = false;
};

// Adds a backup that succeeded to the shop's record.
void RecordBackup(Database& db, const BackupRecord& record);

// The backup recorded last, whatever the clocks said; nothing when none is.
std::optional<BackupRecord> LastBackup(const Database& db);

// The name of this computer, as the record keeps it.
QString ThisComputer();
