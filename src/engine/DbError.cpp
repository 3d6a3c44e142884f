#include "DbError.h"

#include <sqlcipher/sqlite3.h>

DbError::DbError(const QString& text, int code, int extendedCode)
    : Failure(text), code_(code), extendedCode_(extendedCode)
{
}

bool DbError::isNotADatabase() const
{
    return code_ == SQLITE_NOTADB;
}

bool DbError::isCorrupt() const
{
    return code_ == SQLITE_CORRUPT;
}

bool DbError::isBusy() const
{
    return code_ == SQLITE_BUSY || code_ == SQLITE_LOCKED;
}
