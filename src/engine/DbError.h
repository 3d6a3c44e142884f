#pragma once

#include "Failure.h"

#include <QByteArray>

// A failure of the database engine, carrying the engine's own text. The driver that
// throws it says what it means; the engine's own codes stay beside for the engine's tests.
class DbError : public Failure {
public:
    enum class Kind : unsigned char {
        Other,
        NotADatabase,   // the file is not one the key opens, or the role is refused
        Damaged,        // the data is damaged
        Busy,           // another connection holds the lock the statement needed
        Retry,          // the server rolled the transaction back; run again it may well succeed
        ConnectionLost, // the link to the server went
    };

    DbError(const QString& text, int code = 0, int extendedCode = 0);
    DbError(const QString& text, Kind kind, int code = 0, int extendedCode = 0, const QByteArray& sqlState = {});
    // A failure told again in other words: what it means and its codes stay.
    DbError(const QString& text, const DbError& cause);

    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    QByteArray sqlState() const { return sqlState_; }
    Kind kind() const { return kind_; }

    bool isNotADatabase() const { return kind_ == Kind::NotADatabase; }
    bool isCorrupt() const { return kind_ == Kind::Damaged; }
    // Also a failure worth a retry: it too came of another connection's work.
    bool isBusy() const { return kind_ == Kind::Busy || kind_ == Kind::Retry; }
    bool isRetryable() const { return kind_ == Kind::Retry; }
    bool isConnectionLost() const { return kind_ == Kind::ConnectionLost; }

private:
    Kind kind_ = Kind::Other;
    int code_;
    int extendedCode_;
    QByteArray sqlState_;
};
