#pragma once

#include "Failure.h"

#include <QByteArray>

// A failure of the database engine, carrying the engine's own text.
class DbError : public Failure {
public:
    DbError(const QString& text, int code = 0, int extendedCode = 0);

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }

    // A failure a PostgreSQL server reported, with its SQLSTATE (empty when the link failed).
    static DbError fromServer(const QString& text, const QByteArray& sqlState);
    QByteArray sqlState() const { return sqlState_; }

    // What the failure means, whichever engine gave it.
    // The file is not one the key opens: a wrong key, another kind of file, or damage in
    // its first page.
    bool isNotADatabase() const;
    // The data is damaged.
    bool isCorrupt() const;
    // Another connection holds the lock the statement needed.
    bool isBusy() const;

private:
    int code_;
    int extendedCode_;
    QByteArray sqlState_;
};
