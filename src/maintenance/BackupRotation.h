#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// Automatic backups are named kestrova-YYYYMMDD-HHMMSS.baf by the local time they were
// made. Only files of exactly that naming are ever counted or removed by the rotation.

QString AutoBackupName(const QDateTime& when);
// The time an automatic backup's name gives; nothing for any other name.
std::optional<QDateTime> AutoBackupTime(const QString& fileName);

// How many automatic backups are kept: the newest of each of the `daily` latest days that
// have one, and the newest of each of the `monthly` latest months that have one.
struct KeptBackups {
    int daily = 30;
    int monthly = 12;
};

// Which of the file names in a backup folder the rotation removes, given the computer's
// time now. Names of any other form are never removed. A backup named later than now
// (the clock was put back since) is never removed and takes no place among the kept
// ones, so the backups made meanwhile still rotate among themselves.
QStringList BackupsToRemove(const QStringList& fileNames, const QDateTime& now, const KeptBackups& keep);

// The automatic backups among the names, newest first.
QStringList AutoBackupsNewestFirst(const QStringList& fileNames);
