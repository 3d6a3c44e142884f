#include "DbError.h"

DbError::DbError(const QString& text, int code, int extendedCode)
    : Failure(text), code_(code), extendedCode_(extendedCode)
{
}
