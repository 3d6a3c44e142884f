#include "Transaction.h"

#include "Database.h"
#include "DbError.h"

Transaction::Transaction(Database& db) : db_(db)
{
    db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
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
