#pragma once

// The SQLCipher driver: the shop's data in one encrypted file. What only a file can do is
// here and not on the general interface, reached through Database::dataFile().

#include "Connection.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
enum class CipherForm;
class StatementCache;

class DataFile final : public Connection {
public:
    // See Database::open, openUnchanged and create.
    static std::unique_ptr<DataFile> open(const QString& path, const QString& key);
    static std::unique_ptr<DataFile> openUnchanged(const QString& path, const QString& key);
    static std::unique_ptr<DataFile> create(const QString& path, const QString& key);

    ~DataFile() override;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    Storage storage() const override { return Storage::DataFile; }
    QString name() const override { return path_; }
    DataFile* dataFile() override { return this; }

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

    // The room the engine's page cache may take.
    void setCacheKiB(qint64 kib);
    // The file's pages as the engine counts them: a file of other than their bytes is not
    // the file it claims to be.
    struct Pages {
        qint64 count = 0;
        qint64 size = 0;
    };
    Pages pages();
    // The engine's own check of the file, in full (indexes against their tables too) or
    // quick: its first finding, "ok" when it passes. Throws DbError when it cannot finish.
    QString checkFindings(bool full);

    // True when the file is in the engine's own newest format (SQLCipher 4's on SQLCipher 4).
    bool inEngineOwnFormat();

    // Writes all of this file, schema version included, into target (an empty file) in the
    // engine's own newest format under the same key; this file is only read.
    void exportInEngineFormat(const QString& target, const QString& key);

    // Hands the file's bytes, as they lie on disk, to sink a piece at a time, read through
    // the engine's own handle: for a copy under a ReadTransaction. A second handle of the
    // file would drop, when closed, every lock this process holds on it (POSIX), those of the
    // program's other connections too.
    void readFileBytes(const std::function<void(const char* data, qint64 size)>& sink) const;
    // The same bytes read straight into into, which takes the file's size: memory made
    // ready beforehand (touched, so the system gives it no page at a time) keeps the read
    // to the copy out of the system's cache.
    void readFileInto(std::vector<char>& into) const;
    // The file's size as the engine's handle sees it.
    qint64 fileBytes() const;

    // Registers a one-argument SQL function that maps a value to text.
    void addTextFunction(const char* name, QString (*fn)(const QVariant&));

    // The engine's own handle, for the benchmarks' engine-alone floor and the engine's
    // tests; nothing in the program uses it.
    sqlite3* handle() const { return db_; }

private:
    DataFile(sqlite3* db, QString path);
    // An existing file is tried in each form the engine may have written it in.
    static std::unique_ptr<DataFile> openWith(const QString& path, const QByteArray& keySpec, int flags);
    static std::unique_ptr<DataFile> openInForm(const QString& path, const QByteArray& keySpec, int flags,
                                                CipherForm form);
    // Nothing when the raw form of key does not open the file.
    static std::unique_ptr<DataFile> openRaw(const QString& path, const QString& key);
    void configure(const QByteArray& keySpec, CipherForm form);
    void rekey(const QByteArray& keySpec) &&;

    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<StatementCache> statements_;
};

// While it lives, tick is called every so often during each statement file runs, so that a
// long one (a full check of a large file) keeps a window drawn. tick must not throw.
class EngineTicks {
public:
    EngineTicks(DataFile& file, std::function<void()> tick);
    EngineTicks(const EngineTicks&) = delete;
    EngineTicks& operator=(const EngineTicks&) = delete;
    ~EngineTicks();

private:
    DataFile& file_;
    std::function<void()> tick_;
};

// Holds a read of the data file, and with it a shared lock, from construction to
// destruction: no other connection or program commits meanwhile, so the file on disk
// stays the one moment's file. Refuses (DbError) when file is already in a transaction.
// Never throws from the destructor.
class ReadTransaction {
public:
    explicit ReadTransaction(DataFile& file);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    void rollBack() noexcept;
    DataFile& file_;
};
