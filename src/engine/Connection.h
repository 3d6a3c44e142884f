#pragma once

// The one interface every engine's driver gives (sqlcipher/, postgres/). Database holds one
// and forwards to it; the engine's own parts (transactions, the schema, the shop's copies)
// reach what differs between engines through the dialect below, never by asking which
// engine it is.

#include "Rows.h"
#include "Storage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DataFile;

class Connection {
public:
    virtual ~Connection() = default;

    virtual Storage storage() const = 0;
    // The file's path or the server's "server/database (role)", for messages.
    virtual QString name() const = 0;
    // What only a data file can do; nothing on any other engine.
    virtual DataFile* dataFile() { return nullptr; }

    // Every value from outside is bound, never pasted into the statement text; every
    // failure throws DbError with the engine's text.
    virtual Query prepare(const QString& sql, const Params& params) = 0;
    virtual ResultSet query(const QString& sql, const Params& params) = 0;
    virtual void forEachRow(const QString& sql, const Params& params,
                            const std::function<void(const QStringList&)>& names,
                            const std::function<bool(RowValues)>& row) = 0;
    virtual int exec(const QString& sql, const Params& params) = 0;
    // The same statement for each set of values next gives (false when there are no more),
    // made ready once; gives the rows changed in all.
    virtual int execEach(const QString& sql, const std::function<bool(Params& values)>& next) = 0;
    // Every row of a statement without parameters, read the engine's fastest way (a
    // server's COPY), each value of the type query() gives: for copies of whole tables.
    virtual void readAll(const QString& sql, const std::function<void(RowValues)>& row) = 0;
    // See RowWriter; inside the caller's transaction.
    virtual std::unique_ptr<RowWriter> writeRows(const QString& table, const QStringList& columns) = 0;
    virtual qint64 lastInsertId() = 0;
    virtual bool inTransaction() const = 0;

    // The dialect: what each engine says its own way.
    // Begins a transaction that writes: never failing halfway for another program's lock.
    virtual void beginWrite() = 0;
    // Reads rows a transaction is about to change, locked against every other connection's
    // change until the transaction ends.
    virtual ResultSet lockedRead(const QString& sql, const Params& params) = 0;
    // Begins a transaction that only reads, and sees one moment's data throughout.
    virtual void beginSnapshot() = 0;
    // The most values one statement may bind.
    virtual int mostParameters() const = 0;
    // See Database::caseBlindGroupKey.
    virtual QString caseBlindGroupKey(const QString& column) const = 0;
    // New rows' keys follow on from the highest key in table.
    virtual void resetIdentity(const QString& table, const QString& key) = 0;
    // Removes every row of the tables, in the caller's transaction.
    virtual void clearTables(const QStringList& tables) = 0;
    // Before a bulk copy into the tables, in the caller's transaction: drops the indexes
    // that would cost more kept up row by row than made again over the rows, and gives
    // the statements that make them again.
    virtual QStringList setIndexesAside(const QStringList& tables) = 0;
    // True when the database holds a table of that name (letter case aside).
    virtual bool holdsTable(const QString& table) = 0;
    // The schema's version; 0 when the program's tables are not there.
    virtual int schemaVersion() = 0;
    virtual void setSchemaVersion(int version) = 0;
};
