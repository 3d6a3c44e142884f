/*
 * Turns an engine result code into a thrown DbError with its message, kind and codes.
 */
#include "EngineError.h"

#include <sqlcipher/sqlite3.h>

namespace {

DbError::Kind kindOf(int rc)
{
    // The low byte is the primary code: 517 (SQLITE_BUSY_SNAPSHOT) gives 5, SQLITE_BUSY.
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
    // The message belongs to db's latest call, so nothing else may run on db first.
    QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_BUSY)
        text = QStringLiteral("数据文件正被另一个程序使用, 请稍后再试。\n%1").arg(text);
    throw DbError(text, kindOf(rc), rc & 0xff, db ? sqlite3_extended_errcode(db) : rc);
}
