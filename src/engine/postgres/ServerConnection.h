#pragma once

// The PostgreSQL driver: the shop's data on a server, through libpq.

#include "Connection.h"
#include "ServerAddress.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

struct pg_conn;

// How long a statement waits for a lock another till holds (a goods row it books on) before
// it gives up with a message, and how long the server lets a till's transaction stand idle before it
// ends it (the till stopped or lost its link inside it) and frees its locks.
constexpr int ServerLockWaitSeconds = 5;
constexpr int ServerIdleInTransactionSeconds = 10;

// One connection to a PostgreSQL server. Rows stream in one at a time (single-row mode)
// into the result's typed columns, so a large result is never held twice. A link lost
// between actions is made again at the next statement; one lost inside a transaction
// fails every statement up to its rollback, since the server has rolled that transaction
// back already.
class ServerConnection final : public Connection {
public:
    static std::unique_ptr<ServerConnection> open(const ServerAddress& address, const QString& password);
    ~ServerConnection() override;
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    Storage storage() const override { return Storage::Server; }
    QString name() const override { return name_; }

    Query prepare(const QString& sql, const Params& params) override;
    ResultSet query(const QString& sql, const Params& params) override;
    void forEachRow(const QString& sql, const Params& params, const std::function<void(const QStringList&)>& names,
                    const std::function<bool(RowValues)>& row) override;
    int exec(const QString& sql, const Params& params) override;
    int execEach(const QString& sql, const std::function<bool(Params& values)>& next) override;
    void readAll(const QString& sql, const std::function<void(RowValues)>& row) override;
    std::unique_ptr<RowWriter> writeRows(const QString& table, const QStringList& columns) override;
    qint64 lastInsertId() override;
    bool inTransaction() const override;

    void beginWrite() override;
    ResultSet lockedRead(const QString& sql, const Params& params) override;
    void beginSnapshot() override;
    int mostParameters() const override;
    QString caseBlindGroupKey(const QString& column) const override;
    void resetIdentity(const QString& table, const QString& key) override;
    void clearTables(const QStringList& tables) override;
    QStringList setIndexesAside(const QStringList& tables) override;
    bool holdsTable(const QString& table) override;
    int schemaVersion() override;
    void setSchemaVersion(int version) override;

    // Used by the prepared queries: sends the prepared statement and reads its rows.
    ResultSet readPrepared(const QByteArray& statement, const Params& params);

private:
    friend class CopyIn;
    ServerConnection(pg_conn* conn, QString name) : conn_(conn), name_(std::move(name)) {}
    void ready(const QString& sql);
    [[noreturn]] void fail(const QByteArray& sqlState, const QString& text);
    void noteOutcome();
    // Sends text, translated already, with params and reads its rows into a result.
    ResultSet run(const QByteArray& text, const Params& params);
    // The rows of the statement just sent, into a result.
    ResultSet receiveResult();
    // sql in the server's dialect, translated once per text.
    QByteArray serverText(const QString& sql);

    pg_conn* conn_;
    QString name_;
    bool lostInTransaction_ = false; // the link went while a transaction was open
    bool wasInTransaction_ = false;
    quint64 prepared_ = 0; // names the prepared statements
    QHash<QString, QByteArray> texts_;
};
