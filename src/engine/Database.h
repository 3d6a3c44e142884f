#pragma once

#include "ResultSet.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <span>

struct sqlite3;
enum class CipherForm;
class ServerConnection;

using Params = QVariantList;

// One value of a row read by forEachRow, as the engine hands it over: text and blobs are
// the engine's own bytes (text in UTF-8), valid until the next row.
struct RowValue {
    enum class Type : unsigned char { Null, Integer, Real, Boolean, Date, Text, Blob };
    Type type = Type::Null;
    qint64 integer = 0; // Integer, Boolean (0 or 1) and Date (its Julian day)
    double real = 0;
    QByteArrayView bytes; // Text and Blob

    // The value as query() gives it, for a reader that wants one.
    QVariant toVariant() const;
};
using RowValues = std::span<const RowValue>;

// A statement prepared and bound, not yet read: what can fail before the first row has
// failed by now. A list about to be replaced is freed between the two, so the old and new
// results are never held together, yet a statement that cannot start leaves the old list.
class Query {
public:
    class Source {
    public:
        virtual ~Source() = default;
        virtual ResultSet read() = 0;
    };

    explicit Query(std::unique_ptr<Source> source);
    Query(Query&&) noexcept;
    Query& operator=(Query&&) noexcept;
    ~Query();

    // Steps through every row into a result; once only.
    ResultSet read() &&;
    // A query that is read at once where a result is wanted.
    operator ResultSet() && { return std::move(*this).read(); }

    // What the query runs, so that a list shown from it can be read again as it comes
    // (forEachRow), never held whole a second time.
    const QString& sql() const { return sql_; }
    const Params& params() const { return params_; }

private:
    friend class Database;
    std::unique_ptr<Source> source_;
    QString sql_;
    Params params_;
};

// Where the shop's data lives in server mode: a PostgreSQL server (host[:port], or the
// folder of its Unix socket), the database, the role, and how the link is encrypted.
struct ServerAddress {
    QString server;
    QString database;
    QString user;
    QString sslMode; // empty: none on a local socket, else verify-full with a root certificate, require without
    QString sslRootCert;

    // "server/database as user", for messages; never the password.
    QString describe() const;
};

// The one connection to the encrypted data file, or in server mode to the shop's database. Every value from outside is bound,
// never pasted into the statement text. Every failure throws DbError with the engine's text.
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
    // Gives the number of rows changed.
    int execEach(const QString& sql, const std::function<bool(Params& values)>& next);
    qint64 lastInsertId() const;
    // True between a transaction's begin and its commit or rollback.
    bool inTransaction() const;
    // True for a connection to a server, false for a data file.
    bool isServer() const { return server_ != nullptr; }
    // In server mode, the server in the form messages name it.
    QString serverName() const;

    // Writes all of this file, schema version included, into target (an empty file) in the
    // engine's own newest format under the same key; this file is only read.
    void exportInEngineFormat(const QString& target, const QString& key);

    // Registers a one-argument SQL function that maps a value to text.
    void addTextFunction(const char* name, QString (*fn)(const QVariant&));

    // The engine's own handle, for the benchmarks' engine-alone floor and the engine's
    // tests; nothing in the program uses it.
    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    // An existing file is tried in each form the engine may have written it in.
    static Database openWith(const QString& path, const QByteArray& keySpec, int flags);
    static Database openInForm(const QString& path, const QByteArray& keySpec, int flags, CipherForm form);
    // Nothing when the raw form of key does not open the file.
    static std::optional<Database> openRaw(const QString& path, const QString& key);
    void configure(const QByteArray& keySpec, CipherForm form);
    void rekey(const QByteArray& keySpec) &&;

    sqlite3* db_ = nullptr;
    struct CloseServer {
        void operator()(ServerConnection* connection) const;
    };
    std::unique_ptr<ServerConnection, CloseServer> server_; // set in server mode, where db_ stays null
};

// While it lives, tick is called every so often during each statement db runs, so that a
// long one (a full check of a large file) keeps a window drawn. tick must not throw.
class EngineTicks {
public:
    EngineTicks(Database& db, std::function<void()> tick);
    EngineTicks(const EngineTicks&) = delete;
    EngineTicks& operator=(const EngineTicks&) = delete;
    ~EngineTicks();

private:
    Database& db_;
    std::function<void()> tick_;
};
