#pragma once

#include "BackupRecords.h"
#include "BackupRotation.h"
#include "Settings.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The automatic backups' settings: the [autoBackup] part of the till's own settings file.
struct AutoBackupSettings {
    bool enabled = true;
    QString folder; // empty: the backups folder in the shop's folder
    bool atClose = true;
    bool daily = false;
    int dailyHour = 18; // the first start (or the first minute running) from this hour on
    KeptBackups keep;
    int remindAfterDays = 7; // 0: never
    bool backsUpServer = false; // in server mode: this till is the one that backs the server up

    // This till's last automatic backup: when its daily one is due.
    QDateTime lastAutoTime;
    // This till's last backup of any kind, as earlier versions kept it here; the shop's
    // record (BackupRecords.h) holds them since.
    QDateTime lastTime;
    qint64 lastSize = 0;
    QString lastPlace;

    // Missing keys take the defaults above. Never fails: a settings file that cannot be read
    // gives the defaults, as the shop's start has read it already.
    static AutoBackupSettings load(const QString& settingsFile);
    // Writes the choices (not the last backup) into the settings file, the rest of it kept.
    void saveChoices(const QString& settingsFile) const;

    // The folder the backups go to, for a shop in shopFolder.
    QString folderIn(const QString& shopFolder) const;
    bool isDefaultFolder() const { return folder.trimmed().isEmpty(); }
};

// Whether this till makes automatic backups at all: on, and in server mode the chosen till.
bool MakesAutoBackups(const AutoBackupSettings& autoBackup, const Settings& settings);

// True when the once-a-day backup is due at now: from the chosen hour on, and no automatic
// backup since that hour today (one dated after now means the clock was put back: due).
bool DailyBackupDue(const AutoBackupSettings& autoBackup, const QDateTime& now);

// Writes when this till's last automatic backup was made into the settings file. Throws
// SettingsError when the file cannot be written.
void RecordAutoBackupTime(const QString& settingsFile, const QDateTime& when);

// The shop's last backup: the one its record holds last; with none there, the last one this
// till's settings kept before the shop had a record.
std::optional<BackupRecord> LastShopBackup(const Database& db, const AutoBackupSettings& autoBackup);

struct AutoBackupJob {
    Settings settings; // the shop's: which data, and the keys
    QString shopFolder;
    AutoBackupSettings autoBackup;
    QDateTime now;
    // Told each step of the backup as it reaches it; a test stops it there.
    std::function<void(const char*)> reached;
    qint64 momentMemory = -1; // as BackupWay's
};

struct AutoBackupOutcome {
    bool done = false;
    QString place; // the new backup's full name
    qint64 size = 0;
    QDateTime when;
    QString skipped; // why there is none, for the status line
    QStringList removed; // older backups the rotation removed
};

// One automatic backup, on its own connection to the shop's data (so that it may run on any
// thread): the checked backup under a fresh name in the folder, then the rotation. Never
// throws: a folder missing, full or read-only, or any other failure, gives skipped.
AutoBackupOutcome RunAutoBackup(const AutoBackupJob& job);

// The status line's words for an outcome.
QString AutoBackupNote(const AutoBackupOutcome& outcome);
