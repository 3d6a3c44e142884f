#include "Transaction.h"

#include "Connection.h"
#include "Database.h"
#include "DbError.h"

namespace {

void rollBack(Database& db) noexcept
{
    try {
        db.exec(QStringLiteral("ROLLBACK"));
    } catch (const DbError&) {
        // The engine may have rolled back already (after a failed statement).
    }
}

} // namespace

Transaction::Transaction(Database& db) : db_(db)
{
    db_.connection().beginWrite();
}

Transaction::~Transaction()
{
    if (!done_)
        rollBack(db_);
}

void Transaction::commit()
{
    if (done_)
        throw ProgrammingError(QStringLiteral("transaction already finished"));
    db_.exec(QStringLiteral("COMMIT"));
    done_ = true;
}

Snapshot::Snapshot(Database& db) : db_(db)
{
    db_.connection().beginSnapshot();
}

Snapshot::~Snapshot()
{
    rollBack(db_); // it wrote nothing
}
