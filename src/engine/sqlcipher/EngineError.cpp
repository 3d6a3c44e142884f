#include "EngineError.h"

#include <sqlcipher/sqlite3.h>

namespace {

DbError::Kind kindOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return DbError::Kind::NotADatabase;
    case SQLITE_CORRUPT:
        return DbError::Kind::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::Kind::Busy;
    default:
        return DbError::Kind::Other;
    }
}

} // namespace

void ThrowEngineError(sqlite3* db, int rc)
{
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DbError(text, kindOf(rc), rc & 0xff, db ? sqlite3_extended_errcode(db) : rc);
}
