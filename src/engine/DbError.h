#pragma once

#include "Failure.h"

// A failure of the database engine, carrying the engine's own text.
class DbError : public Failure {
public:
    DbError(const QString& text, int code = 0, int extendedCode = 0);

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }

private:
    int code_;
    int extendedCode_;
};
