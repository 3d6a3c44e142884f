#pragma once

#include <QString>

// Putting files and folder entries on disk, so that what was reported done survives a power
// cut. Each gives false, with errno set, when the system refuses.

// The contents of the file at path.
bool SyncFile(const QString& path);
// The names in folder: after a rename or a new file there, so that the name itself is on
// disk too. Where the platform has no such call (Windows, whose file systems journal their
// names themselves), there is nothing to do and it gives true.
bool SyncFolder(const QString& folder);

// Whether this program may write path (a file, or a folder to make files in), as the system
// would decide at the write itself: read-only media and the program's effective user count.
// On Windows a folder's read-only mark does not stop new files, so a folder always may.
bool MayWrite(const QString& path, bool isFolder);
