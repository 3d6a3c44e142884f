#pragma once

#include <QStringList>

// What this process asked of the system for files while recording, in order: "rename FROM
// TO" for every rename and "sync PATH" for every fsync (fields apart by tabs), a folder's
// path ending in "/".
// The calls are caught on their way to the C library, so this works on Linux (glibc) only;
// elsewhere nothing is recorded. Link FileEvents.cpp into the one test that uses it.
namespace FileEvents {
bool available();
void start();
QStringList stop();
// True when every rename in events is followed, later, by a sync of the folder it renamed into.
bool everyRenameSynced(const QStringList& events, QString* unsynced);
} // namespace FileEvents
