#include "DbError.h"

DbError::DbError(const QString& text, int code, int extendedCode)
    : std::runtime_error(text.toStdString()), text_(text), code_(code), extendedCode_(extendedCode)
{
}
