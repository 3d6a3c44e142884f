#include "CipherForm.h"

#include "EngineError.h"

#include <sqlcipher/sqlite3.h>

#include <QString>

namespace {

void run(sqlite3* db, const char* sql)
{
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        ThrowEngineError(db, rc);
}

int readMajorVersion()
{
    sqlite3* db = nullptr;
    int major = 0;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        const auto keep = [](void* out, int, char** values, char**) {
            if (values[0])
                *static_cast<int*>(out) = QString::fromUtf8(values[0]).section(u'.', 0, 0).toInt();
            return 0;
        };
        sqlite3_exec(db, "PRAGMA cipher_version", keep, &major, nullptr);
    }
    sqlite3_close(db);
    return major;
}

} // namespace

int CipherMajorVersion()
{
    static const int major = readMajorVersion();
    return major;
}

std::vector<CipherForm> OpeningForms()
{
    // The engine's own form first; then this program's, before the 1 KiB pages of older
    // files. A form that fits costs nothing; each that fails, a connection and a key check.
    if (CipherMajorVersion() >= 4)
        return {CipherForm::EngineDefault, CipherForm::Version3Pages4K, CipherForm::Version3};
    return {CipherForm::EngineDefault, CipherForm::Version3Pages4K};
}

void ApplyCipherForm(sqlite3* db, CipherForm form)
{
    if (form == CipherForm::EngineDefault)
        return;
    if (CipherMajorVersion() >= 4)
        run(db, "PRAGMA cipher_compatibility = 3");
    if (form == CipherForm::Version3Pages4K)
        run(db, "PRAGMA cipher_page_size = 4096");
}
