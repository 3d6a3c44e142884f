/*
 * Builds database failures: the text goes to Failure, the codes stay beside it.
 */
#include "DbError.h"

// kind_ keeps its default Other, so the is…() tests all answer false.
DbError::DbError(const QString& text, int code, int extendedCode)
    : Failure(text), code_(code), extendedCode_(extendedCode)
{
}

DbError::DbError(const QString& text, Kind kind, int code, int extendedCode, const QByteArray& sqlState)
    : Failure(text), kind_(kind), code_(code), extendedCode_(extendedCode), sqlState_(sqlState)
{
}

DbError::DbError(const QString& text, const DbError& cause)
    : DbError(text, cause.kind_, cause.code_, cause.extendedCode_, cause.sqlState_)
{
}
