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

ReadTransaction::ReadTransaction(Database& db) : db_(db)
{
    db_.exec(QStringLiteral("BEGIN DEFERRED"));
    try {
        db_.query(QStringLiteral("SELECT count(*) FROM sqlite_master")); // the first read takes the lock
    } catch (const DbError&) {
        rollBack();
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    rollBack();
}

void ReadTransaction::rollBack() noexcept
{
    try {
        db_.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // Nothing was written; the lock goes with the connection at the latest.
    }
}
