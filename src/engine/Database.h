#pragma once

#include "ResultSet.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

struct sqlite3;
enum class CipherForm;

using Params = QVariantList;

// Runs action once, when the next query() has prepared and bound its statement and is about
// to read the first row; dropped unrun if no statement gets that far. A list about to be
// replaced is freed there, so the old and new result are never held together, yet a
// statement that cannot even start leaves the old list in place. One thread only.
class BeforeNextRead {
public:
    explicit BeforeNextRead(std::function<void()> action);
    BeforeNextRead(const BeforeNextRead&) = delete;
    BeforeNextRead& operator=(const BeforeNextRead&) = delete;
    ~BeforeNextRead();

    // Called by query(): runs and forgets the pending action, if any.
    static void run();
};

// The one connection to the encrypted data file. Every value from outside is bound,
// never pasted into the statement text. Every failure throws DbError with the engine's text.
class Database {
public:
    // Opens an existing file (never creates one) and proves the key with a read. A key of
    // 64 hex digits is the cipher key itself; a file made when such a key was still used as
    // a passphrase is re-keyed to it on its first opening.
    static Database open(const QString& path, const QString& key);
    // Creates a new, empty, encrypted file; refuses when the file exists. A key of 64 hex
    // digits is used as the cipher key itself, any other as a passphrase.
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
    // An existing file is tried in each form the engine may have written it in.
    static Database openWith(const QString& path, const QByteArray& keySpec, int flags);
    static Database connect(const QString& path, const QByteArray& keySpec, int flags, CipherForm form);
    // Nothing when the raw form of key does not open the file.
    static std::optional<Database> openRaw(const QString& path, const QString& key);
    void configure(const QByteArray& keySpec, CipherForm form);
    void rekey(const QByteArray& keySpec) &&;

    sqlite3* db_ = nullptr;
};
