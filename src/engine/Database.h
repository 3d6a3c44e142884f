#pragma once

#include "Rows.h"
#include "ServerAddress.h"
#include "Storage.h"

#include <QString>
#include <functional>
#include <memory>

class Connection;
class DataFile;

// The one connection to the shop's data: the encrypted data file, or in server mode the
// shop's database. It holds one driver's connection and forwards to it. Every value from
// outside is bound, never pasted into the statement text. Every failure throws DbError
// with the engine's text.
class Database {
public:
    // Opens an existing file (never creates one) and proves the key with a read. A key of
    // 64 hex digits is the cipher key itself; a file made when such a key was still used as
    // a passphrase is re-keyed to it on its first opening.
    static Database open(const QString& path, const QString& key);
    // Opens a file only to read it as it is: no lock taken, no journal beside it looked at
    // or rolled into it, nothing written, no re-key. For a file nothing else changes, such
    // as a backup about to be restored. Keys as open() does.
    static Database openUnchanged(const QString& path, const QString& key);
    // Creates a new, empty, encrypted file; refuses when the file exists. A key of 64 hex
    // digits is used as the cipher key itself, any other as a passphrase.
    static Database create(const QString& path, const QString& key);
    // Connects to a PostgreSQL server with the role's password, which goes to the client
    // library alone: never into a message, a log or a connection string.
    static Database connect(const ServerAddress& address, const QString& password);

    explicit Database(std::unique_ptr<Connection> connection);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    ResultSet query(const QString& sql, const Params& params = {}) const;
    // Reads the rows a transaction is about to change, locked against every other
    // connection's change until it ends: a server locks the rows read (for update); a data
    // file's transaction holds the file's write lock from its begin already.
    ResultSet queryForUpdate(const QString& sql, const Params& params = {}) const;
    // Prepares and binds now, reads when the query's read() is called.
    Query prepare(const QString& sql, const Params& params = {}) const;
    // Reads a result one record at a time without keeping it or copying its values, for
    // results too large to hold: names once, then row for each record until it returns
    // false. The values are of the types query() gives.
    void forEachRow(const QString& sql, const Params& params, const std::function<void(const QStringList&)>& names,
                    const std::function<bool(RowValues)>& row) const;
    // Runs a statement that returns no rows; gives the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    // Runs one such statement once for each set of values next gives, prepared once: a bulk
    // write (an import). next fills the values and returns false when there are no more.
    // Gives the number of rows changed in all.
    int execEach(const QString& sql, const std::function<bool(Params& values)>& next);
    qint64 lastInsertId() const;
    // True between a transaction's begin and its commit or rollback.
    bool inTransaction() const;

    // What a statement groups rows by when they are to be grouped by a text column that
    // compares without letter case (goods numbers, categories): the column itself where the
    // engine groups by its comparison as fast as by anything, else the column's exact text.
    // lower() of the key is one value for all the groups that the column's comparison would
    // make one, so the caller folds the groups by it.
    QString caseBlindGroupKey(const QString& column) const;

    Storage storage() const;
    // The file's path, or the server in the form messages name it.
    QString name() const;

    // What only a data file can do (its progress ticks, the backup's read transaction, the
    // export into the engine's own format, SQL functions of the program, the raw handle).
    // Throws ProgrammingError on a server.
    DataFile& dataFile() const;

    // The driver, for the engine's own parts: transactions, the schema, the shop's copies.
    Connection& connection() const { return *connection_; }

private:
    std::unique_ptr<Connection> connection_;
};
