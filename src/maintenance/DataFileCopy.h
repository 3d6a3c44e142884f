#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class Database;

// Backups are byte copies of the data file. Both directions write a temporary file beside
// the file they replace (NAME.kestrova-XXXXXX.tmp), put it on disk, check it, and only then
// rename it into place and put the rename on disk too, so the file of that name is at every
// moment either the old one or the new one, complete. Each first removes the temporary
// files that copies killed half-way left in that folder. Failures throw FileError with the
// system's text or DbError with the engine's.

// Where a restore keeps the data file it replaced: beside it, one copy, replaced by the next
// restore. It ends in .baf, so the restore dialog offers it to bring it back.
QString KeptDataFilePath(const QString& dataFile);

// What a caller may ask of a backup beyond its target.
struct BackupWay {
    // When set, the backup replaces no file: it takes the first of target, freshName(1),
    // freshName(2), … that no file holds at the moment of the rename, so that two programs
    // writing into one folder never take the same name.
    std::function<QString(int)> freshName;
    // Told the name of each step as the backup reaches it; a test stops a backup there.
    std::function<void(const char*)> reached;
    // The most memory a data file's moment may take, in bytes; a larger file's moment goes
    // through a copy beside it. Below 0: the computer's share (an eighth, at most 1 GiB).
    qint64 momentMemory = -1;
};

// Copies dataFile to target, while db (its open connection) holds no transaction. The copy
// is taken under a read transaction of db, so another program on the same file commits
// before or after it, never during it; the lock lasts only for a read of the file into
// memory (or, for a file larger than way.momentMemory, a copy beside it), never for the
// write to target's folder (a USB stick, a network share), which comes after.
// The copy must open with key and pass quick_check before it replaces target; until then
// target is left as it was. Refuses target being the data file itself. Gives the name the
// backup took: target, or with way.freshName the free name it found.
QString BackUpDataFile(Database& db, const QString& dataFile, const QString& key, const QString& target,
                       const BackupWay& way = {});

// Gives a finished, checked file made (in a staging folder of ours beside target) its name
// as way asks, and puts the rename on disk. Gives the name taken.
QString PlaceBackup(const QString& made, const QString& target, const BackupWay& way = {});

// Called now and then during a long copy or check, to keep a progress window drawn.
using Tick = std::function<void()>;

// Where the one-time format conversion builds the converted data file; a conversion holds
// it (StagingFolderHold) while at work.
QString ConversionCopyPath(const QString& dataFile);

// Removes from the data folder the temporary copies a backup, restore or format conversion
// stopped half-way left there, unless a running program still holds them; for the program's
// start. Never fails: what cannot be removed stays for the next time.
void RemoveStaleCopies(const QString& dataFile);

// A template for a staging folder of ours beside path (for QTemporaryDir), once the stale
// staging files and folders there are removed; such a folder is cleared by later copies
// unless a StagingFolderHold on it lives.
QString StagingFolderBeside(const QString& path);

// Marks a staging folder (or the conversion's file) as at work for as long as it lives.
class StagingFolderHold {
public:
    explicit StagingFolderHold(const QString& folder);
    StagingFolderHold(const StagingFolderHold&) = delete;
    StagingFolderHold& operator=(const StagingFolderHold&) = delete;
    ~StagingFolderHold();

private:
    int held_ = -1;
};

// How deep a file is checked: quick_check for a copy just made, integrity_check (indexes
// against their tables too) for a file from elsewhere.
enum class DataFileCheck { Quick, Full };

// Why file is no data file of this installation: it does not open with key, holds more or
// fewer bytes than its own pages, fails the check, lacks this program's tables or has a
// schema version this program does not know. Empty text when it is one.
QString DataFileProblem(const QString& file, const QString& key, DataFileCheck check, const Tick& tick = {});

// How the shared connection is closed before the data file is replaced and opened after.
struct Reconnect {
    std::function<void()> close;
    std::function<void()> reopen;
};

struct RestoreResult {
    bool restored = false;
    QString problem; // why the chosen file was refused; nothing was changed then
};

// Copies the chosen file source to target under the same distrust as RestoreDataFile, and
// checks the copy in full; gives why it is no data file of key's installation (target then
// not made), or empty text once target is in place.
QString CopyChosenFile(const QString& source, const QString& key, const QString& target, const Tick& tick = {});

// Puts a copy of source in place of dataFile, once the copy has passed DataFileProblem. Only
// a regular file is read (links followed), never waiting on it; it is refused, before a byte
// is copied, unless it opens with key and its size is that of its own pages, and the copy
// stops there. A file larger than the data folder's free space fails (DbError) before it is
// copied. The replaced data file is kept at KeptDataFilePath. When anything fails after the connection
// was closed, the previous data file is put back and opened again before DbError says so.
RestoreResult RestoreDataFile(const QString& source, const QString& dataFile, const QString& key,
                              const Reconnect& connection, const Tick& tick = {});
