/*
 * Hands each call to the one driver connection it owns, so callers work the same way on a data
 * file and on a server. The static functions choose the driver; after that the engine is not asked
 * for again. Beyond forwarding, it refuses two misuses with ProgrammingError and gives a prepared
 * query its own statement text and values.
 */
#include "Database.h"

#include "Connection.h"
#include "DbError.h"
#include "postgres/ServerConnection.h"
#include "sqlcipher/DataFile.h"

Database Database::open(const QString& path, const QString& key)
{
    return Database(DataFile::open(path, key));
}

Database Database::openUnchanged(const QString& path, const QString& key)
{
    return Database(DataFile::openUnchanged(path, key));
}

Database Database::create(const QString& path, const QString& key)
{
    return Database(DataFile::create(path, key));
}

Database Database::connect(const ServerAddress& address, const QString& password)
{
    return Database(ServerConnection::open(address, password));
}

Database::Database(std::unique_ptr<Connection> connection) : connection_(std::move(connection))
{
}

// Defaulted here and not in the header, where Connection is only declared: destroying the
// unique_ptr needs the full type. A moved-from Database holds no connection and must not be used
// for queries.
Database::Database(Database&& other) noexcept = default;
Database& Database::operator=(Database&& other) noexcept = default;
Database::~Database() = default;

ResultSet Database::query(const QString& sql, const Params& params) const
{
    return connection_->query(sql, params);
}

ResultSet Database::queryForUpdate(const QString& sql, const Params& params) const
{
    // Checked before anything is read: a lock lasts only until its transaction ends, so without
    // one the rows could change before the caller writes them.
    if (!inTransaction())
        throw ProgrammingError(QStringLiteral("a locking read outside a transaction: %1").arg(sql));
    return connection_->lockedRead(sql, params);
}

Query Database::prepare(const QString& sql, const Params& params) const
{
    Query query = connection_->prepare(sql, params);
    // Set here after the driver has prepared the statement, so it is done in one place for both
    // engines.
    query.sql_ = sql;
    query.params_ = params;
    return query;
}

void Database::forEachRow(const QString& sql, const Params& params,
                          const std::function<void(const QStringList&)>& names,
                          const std::function<bool(RowValues)>& row) const
{
    connection_->forEachRow(sql, params, names, row);
}

int Database::exec(const QString& sql, const Params& params)
{
    return connection_->exec(sql, params);
}

int Database::execEach(const QString& sql, const std::function<bool(Params& values)>& next)
{
    return connection_->execEach(sql, next);
}

qint64 Database::lastInsertId() const
{
    return connection_->lastInsertId();
}

bool Database::inTransaction() const
{
    return connection_->inTransaction();
}

QString Database::caseBlindGroupKey(const QString& column) const
{
    return connection_->caseBlindGroupKey(column);
}

Storage Database::storage() const
{
    return connection_->storage();
}

QString Database::name() const
{
    return connection_->name();
}

DataFile& Database::dataFile() const
{
    DataFile* file = connection_->dataFile();
    // The driver gives null when it is no data file. The reference returned stays owned by the
    // connection, so it must not outlive it.
    if (!file)
        throw ProgrammingError(QStringLiteral("only a data file can do this; the shop's data is on %1").arg(name()));
    return *file;
}
