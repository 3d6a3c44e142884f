#pragma once

#include "ResultSet.h"

#include <QString>
#include <QVariant>
#include <functional>

struct sqlite3;

using Params = QVariantList;

// The one connection to the encrypted data file. Every value from outside is bound,
// never pasted into the statement text. Every failure throws DbError with the engine's text.
class Database {
public:
    // Opens an existing file (never creates one) and proves the key with a read.
    static Database open(const QString& path, const QString& key);
    // Creates a new, empty, encrypted file; refuses when the file exists.
    static Database create(const QString& path, const QString& key);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    ResultSet query(const QString& sql, const Params& params = {}) const;
    // Reads a result one record at a time without keeping it, for results too large to
    // hold: names once, then row for each record until it returns false. The values are
    // those query() gives.
    void forEachRow(const QString& sql, const Params& params, const std::function<void(const QStringList&)>& names,
                    const std::function<bool(const QVariantList&)>& row) const;
    // Runs a statement that returns no rows; gives the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    qint64 lastInsertId() const;

    // Registers a one-argument SQL function that maps a value to text.
    void addTextFunction(const char* name, QString (*fn)(const QVariant&));

    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    static Database openWith(const QString& path, const QString& key, int flags);
    void configure(const QString& key);

    sqlite3* db_ = nullptr;
};
