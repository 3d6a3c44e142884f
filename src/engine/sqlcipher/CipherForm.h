#pragma once

#include <vector>

struct sqlite3;

// How a data file is encrypted. SQLCipher 4 writes its own format (4 KiB pages, other key
// derivation and page checks) that SQLCipher 3 can never read, while it still reads the
// 3.x format when told to. So every file this program writes is in the 3.x format, and a
// shop can move its files between machines of either engine in both directions.
enum class CipherForm {
    EngineDefault, // whatever the engine writes by itself: 3.x on SQLCipher 3, 4.x on SQLCipher 4
    Version3,      // the 3.x format with its 1 KiB pages: files made before pages grew
    Version3Pages4K, // the 3.x format with 4 KiB pages: what new files get
};

// The major version of the SQLCipher in use, by its own report (not SQLite's version).
int CipherMajorVersion();

// The forms an existing file is tried in, in this fixed order, each on a new connection
// (a connection whose first read failed is of no further use). A form the engine's
// default already is appears once.
std::vector<CipherForm> OpeningForms();

// The form the setup tool, the backup and the restore write files in.
constexpr CipherForm NewFileForm = CipherForm::Version3Pages4K;

// Sets form on a connection just keyed, before its first read; throws DbError.
void ApplyCipherForm(sqlite3* db, CipherForm form);
