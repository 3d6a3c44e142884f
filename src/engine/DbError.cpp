#include "DbError.h"

#include <sqlcipher/sqlite3.h>

DbError::DbError(const QString& text, int code, int extendedCode)
    : Failure(text), code_(code), extendedCode_(extendedCode)
{
}

DbError DbError::fromServer(const QString& text, const QByteArray& sqlState)
{
    DbError e(text);
    e.sqlState_ = sqlState;
    return e;
}

// On a server: a role or password that does not open the database (class 28).
bool DbError::isNotADatabase() const
{
    return code_ == SQLITE_NOTADB || sqlState_.startsWith("28");
}

bool DbError::isCorrupt() const
{
    return code_ == SQLITE_CORRUPT || sqlState_ == "XX001" || sqlState_ == "XX002";
}

// On a server: a serialization failure, a deadlock or a lock not granted at once.
bool DbError::isBusy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED || sqlState_ == "40001" || sqlState_ == "40P01"
        || sqlState_ == "55P03";
}
