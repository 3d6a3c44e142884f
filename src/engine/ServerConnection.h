#pragma once

// Inside the engine only: Database forwards to it in server mode.

#include "Database.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct pg_conn;

// How long a statement waits for a lock another till holds (a goods row it books on) before
// it gives up with a message, and how long the server lets a till's transaction stand idle before it
// ends it (the till stopped or lost its link inside it) and frees its locks.
constexpr int ServerLockWaitSeconds = 5;
constexpr int ServerIdleInTransactionSeconds = 10;

// The statement as the server reads it: "?" parameters numbered "$1", "$2" …; "x like y"
// as the data file's like() means it (x's text, letter case ignored, "%" and "_" the only
// special characters: no escape character); aliases keep their letter case. Quoted text
// is left alone.
QString ServerStatementText(const QString& sql);

// One connection to a PostgreSQL server through libpq. Rows stream in one at a time
// (single-row mode) into the result's typed columns, so a large result is never held
// twice. A link lost between actions is made again at the next statement; one lost inside
// a transaction fails every statement up to its rollback, since the server has rolled
// that transaction back already.
class ServerConnection {
public:
    static std::unique_ptr<ServerConnection> open(const ServerAddress& address, const QString& password);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    QString name() const { return name_; }

    Query prepare(const QString& sql, const Params& params);
    ResultSet query(const QString& sql, const Params& params);
    void forEachRow(const QString& sql, const Params& params, const std::function<void(const QStringList&)>& names,
                    const std::function<bool(RowValues)>& row);
    int exec(const QString& sql, const Params& params);
    // See Database::readAll and writeRows: both through the server's COPY.
    void copyOut(const QString& sql, const std::function<void(RowValues)>& row);
    std::unique_ptr<RowWriter> copyIn(const QString& table, const QStringList& columns);
    qint64 lastInsertId();
    bool inTransaction() const;

    // Used by the prepared queries: sends the prepared statement and reads its rows.
    ResultSet readPrepared(const QByteArray& statement, const Params& params);

private:
    friend class CopyIn;
    ServerConnection(pg_conn* conn, QString name) : conn_(conn), name_(std::move(name)) {}
    void ready(const QString& sql);
    [[noreturn]] void fail(const QByteArray& sqlState, const QString& text);
    void noteOutcome();
    // The rows of the statement just sent, into a result.
    ResultSet receiveResult();

    pg_conn* conn_;
    QString name_;
    bool lostInTransaction_ = false; // the link went while a transaction was open
    bool wasInTransaction_ = false;
    quint64 prepared_ = 0; // names the prepared statements
};
