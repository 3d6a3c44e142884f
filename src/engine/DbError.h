#pragma once

#include <QString>
#include <stdexcept>

// A failure of the database engine, carrying the engine's own text.
class DbError : public std::runtime_error {
public:
    DbError(const QString& text, int code = 0, int extendedCode = 0);

    QString text() const { return text_; }
    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }

private:
    QString text_;
    int code_;
    int extendedCode_;
};
