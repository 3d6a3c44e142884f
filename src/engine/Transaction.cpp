#include "Transaction.h"

#include "Database.h"
#include "DbError.h"

Transaction::Transaction(Database& db) : db_(db)
{
    // A data file takes its write lock now rather than at the first write, so a booking
    // never fails halfway for another program's lock; a server locks row by row.
    db_.exec(db_.isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        db_.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // The engine may have rolled back already (after a failed statement).
    }
}

void Transaction::commit()
{
    if (done_)
        throw DbError(QStringLiteral("transaction already finished"));
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}
