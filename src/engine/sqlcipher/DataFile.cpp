#include "DataFile.h"

#include "CipherForm.h"
#include "EngineError.h"
#include "Like.h"
#include "Settings.h"
#include "private/CellSinks.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int busyTimeoutMs = 30000; // stands in for the 30-second command time-out

// The engine's own wait sleeps up to 100 ms between its tries. Beside a program booking back
// to back the file is free only for moments between its commits, which so few tries mostly
// miss: a waiting writer could fail after the whole time-out. Short, uneven sleeps try again
// about two thousand times a second, costing a waiting program next to nothing.
int busyWait(void*, int tries)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point began; // one connection of a thread waits at a time
    thread_local std::minstd_rand jitter(unsigned(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    const Clock::time_point now = Clock::now();
    if (tries == 0)
        began = now;
    if (now - began >= std::chrono::milliseconds(busyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(200 + jitter() % 600));
    return 1;
}

[[noreturn]] void fail(sqlite3* db, int rc)
{
    ThrowEngineError(db, rc);
}

// A key of 64 hex digits is 32 random bytes (the setup tool makes it so) and is used as the
// cipher key itself: deriving a key from it would add no protection, only 64,000 rounds of
// hashing at every start. Any other key is a passphrase the engine derives the key from.
bool isRawKey(const QString& key)
{
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    return key.size() == 64 && std::all_of(key.begin(), key.end(), hex);
}

QByteArray rawKeySpec(const QString& key)
{
    return "x'" + key.toLatin1() + "'";
}

QByteArray keySpec(const QString& key)
{
    return isRawKey(key) ? rawKeySpec(key) : key.toUtf8();
}

constexpr int openFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX; // one thread: no locking per call

// "YYYY-MM-DD", the form the schema stores dates in; anything else goes through QDate.
QDate isoDate(const char* text, int bytes)
{
    if (const std::optional<QDate> date = IsoDateForm(text, bytes))
        return *date;
    return QDate::fromString(QString::fromUtf8(text, bytes), Qt::ISODate);
}

QString nonFiniteText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

} // namespace

// The statements a booking runs again and again, kept prepared: preparing one costs about as
// much as running it. Only idle statements are kept (reset, so they hold no lock); one that
// is running is not in the cache, so a statement run again from inside its own rows gets a
// fresh one. Statements that set up the connection, name other files or change the tables
// are never kept, and they empty the cache. The program's other copies only ever add tables
// (an upgrade), which leaves a kept statement's columns as they are.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    static bool keeps(const QByteArray& sql)
    {
        static const QByteArrayList words = {"select", "insert", "update", "delete", "with", "begin", "commit",
                                             "rollback", "savepoint", "release"};
        // The first word, also when nothing follows it: "COMMIT" misread as no word emptied
        // the cache at every commit, and every booking prepared its statements anew.
        const QByteArray text = sql.trimmed();
        qsizetype end = 0;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        return words.contains(text.left(end).toLower());
    }
    // An idle statement for sql, or nullptr.
    sqlite3_stmt* take(const QByteArray& sql)
    {
        const auto at = idle_.find(sql);
        if (at == idle_.end())
            return nullptr;
        sqlite3_stmt* stmt = at.value();
        idle_.erase(at);
        return stmt;
    }
    // Keeps stmt for the next use of sql; false when it is to be finalized instead.
    bool give(const QByteArray& sql, sqlite3_stmt* stmt)
    {
        if (idle_.size() >= Most || idle_.contains(sql))
            return false;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        idle_.insert(sql, stmt);
        return true;
    }
    void clear()
    {
        for (sqlite3_stmt* stmt : std::as_const(idle_))
            sqlite3_finalize(stmt);
        idle_.clear();
    }

private:
    static constexpr qsizetype Most = 64;
    QHash<QByteArray, sqlite3_stmt*> idle_;
};

namespace {

// One prepared statement, finalized (or kept in the cache) on every path.
class Statement {
public:
    Statement(sqlite3* db, const QString& sql, StatementCache* cache = nullptr) : db_(db), text_(sql.toUtf8())
    {
        if (cache && StatementCache::keeps(text_)) {
            cache_ = cache;
            stmt_ = cache->take(text_);
            if (stmt_)
                return;
        } else if (cache) {
            // It may change the tables: a kept statement would give its old columns until
            // it first steps.
            cache->clear();
        }
        const int rc = sqlite3_prepare_v2(db, text_.constData(), int(text_.size()), &stmt_, nullptr);
        if (rc != SQLITE_OK)
            fail(db, rc);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement()
    {
        if (!stmt_ || !cache_ || !cache_->give(text_, stmt_))
            sqlite3_finalize(stmt_);
    }

    void bind(const Params& params)
    {
        if (params.size() != sqlite3_bind_parameter_count(stmt_))
            throw ProgrammingError(QStringLiteral("statement expects %1 parameters, %2 given")
                              .arg(sqlite3_bind_parameter_count(stmt_)).arg(params.size()));
        texts_.clear();
        texts_.reserve(size_t(params.size()));
        for (int i = 0; i < params.size(); ++i)
            check(bindOne(i + 1, params[i]));
    }

    // Binds one value as a row read by forEachRow holds it; its bytes must stand until step().
    void bindValue(int index, const RowValue& v) { check(bindRowValue(index, v)); }
    int parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }
    // Ready to be bound and stepped again.
    void reset()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    // True while a row is ready.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(db_, rc);
    }

    // What a result column's declared type makes of its values. It is the same on every
    // row, so it is looked up once per statement rather than once per cell.
    enum class Kind { Plain, Boolean, Real, Date };

    int columnCount() const { return sqlite3_column_count(stmt_); }
    QString columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(stmt_, i)); }
    Kind columnKind(int i) const;
    // The result's field names and the kind of each, read once per statement.
    std::pair<QStringList, std::vector<Kind>> fields() const;
    // Hands column i of the current row to sink in its own type: sink.null(), integer(),
    // real(), boolean(), date(), text(utf8, bytes) or blob(). A query stores it in the
    // result's typed columns; a row-by-row reader makes a QVariant of it.
    template <class Sink> void readColumn(int i, Kind kind, Sink& sink) const;

private:
    int bindOne(int index, const QVariant& v);
    int bindRowValue(int index, const RowValue& v);
    int bindText(int index, const QString& text);
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            fail(db_, rc);
    }

    sqlite3* db_;
    QByteArray text_;
    StatementCache* cache_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> texts_; // the bound texts' UTF-8, held until the next bind
};

int Statement::bindOne(int index, const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return sqlite3_bind_null(stmt_, index);
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt_, index, v.toBool() ? 1 : 0);
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt_, index, v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_double(stmt_, index, v.toDouble());
        return sqlite3_bind_int64(stmt_, index, v.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        // As the server takes them, as their text: the engine would store NaN as NULL and
        // infinity as a number, where a number column is to refuse both.
        if (!std::isfinite(v.toDouble()))
            return bindText(index, nonFiniteText(v.toDouble()));
        return sqlite3_bind_double(stmt_, index, v.toDouble());
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return sqlite3_bind_null(stmt_, index);
        return bindText(index, v.toDate().toString(Qt::ISODate));
    default:
        return bindText(index, v.toString());
    }
}

int Statement::bindRowValue(int index, const RowValue& v)
{
    switch (v.type) {
    case RowValue::Type::Null:
        return sqlite3_bind_null(stmt_, index);
    case RowValue::Type::Integer:
    case RowValue::Type::Boolean:
        return sqlite3_bind_int64(stmt_, index, v.integer);
    case RowValue::Type::Real:
        return sqlite3_bind_double(stmt_, index, v.real);
    case RowValue::Type::Date: {
        int y = 0, m = 0, d = 0;
        QDate::fromJulianDay(v.integer).getDate(&y, &m, &d);
        char day[16];
        const int bytes = std::snprintf(day, sizeof day, "%04d-%02d-%02d", y, m, d);
        return sqlite3_bind_text(stmt_, index, day, bytes, SQLITE_TRANSIENT);
    }
    case RowValue::Type::Text:
        return sqlite3_bind_text(stmt_, index, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
    case RowValue::Type::Blob:
        return sqlite3_bind_blob(stmt_, index, v.bytes.data(), int(v.bytes.size()), SQLITE_STATIC);
    }
    return sqlite3_bind_null(stmt_, index);
}

// The engine reads the bytes where they are (no copy of its own): they stay in texts_ while
// the statement is bound, since it is reset or finalized before they go.
int Statement::bindText(int index, const QString& text)
{
    const QByteArray& utf8 = texts_.emplace_back(text.toUtf8());
    return sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

// The declared type tells dates and flags apart from plain text and numbers.
Statement::Kind Statement::columnKind(int i) const
{
    const char* declared = sqlite3_column_decltype(stmt_, i);
    if (!declared)
        return Kind::Plain;
    if (qstricmp(declared, "BOOLEAN") == 0)
        return Kind::Boolean;
    if (qstricmp(declared, "REAL") == 0)
        return Kind::Real;
    if (qstricmp(declared, "DATE") == 0)
        return Kind::Date;
    return Kind::Plain;
}

std::pair<QStringList, std::vector<Statement::Kind>> Statement::fields() const
{
    std::pair<QStringList, std::vector<Kind>> out;
    for (int i = 0; i < columnCount(); ++i) {
        out.first << columnName(i);
        out.second.push_back(columnKind(i));
    }
    return out;
}

template <class Sink> void Statement::readColumn(int i, Kind kind, Sink& sink) const
{
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_NULL:
        sink.null();
        break;
    case SQLITE_INTEGER:
        if (kind == Kind::Boolean)
            sink.boolean(sqlite3_column_int64(stmt_, i) != 0);
        else if (kind == Kind::Real)
            sink.real(double(sqlite3_column_int64(stmt_, i)));
        else
            sink.integer(sqlite3_column_int64(stmt_, i));
        break;
    case SQLITE_FLOAT:
        sink.real(sqlite3_column_double(stmt_, i));
        break;
    case SQLITE_BLOB:
        sink.blob(static_cast<const char*>(sqlite3_column_blob(stmt_, i)), sqlite3_column_bytes(stmt_, i));
        break;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        const int bytes = sqlite3_column_bytes(stmt_, i);
        if (kind == Kind::Date) {
            const QDate date = isoDate(text, bytes);
            if (date.isValid()) {
                sink.date(date);
                break;
            }
        }
        sink.text(text, bytes);
    }
    }
}

QVariant fromSqlValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant(double(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

struct TextFunction {
    QString (*fn)(const QVariant&);
};

void callTextFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const auto* fn = static_cast<const TextFunction*>(sqlite3_user_data(ctx));
    const QVariant arg = fromSqlValue(argv[0]);
    if (arg.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray utf8 = fn->fn(arg).toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// A statement's rows go straight into the result's typed columns.
ResultSet readResult(Statement& st)
{
    const auto [names, kinds] = st.fields();
    ResultSet result(names);
    ResultSink sink{result};
    while (st.step())
        for (size_t i = 0; i < kinds.size(); ++i)
            st.readColumn(int(i), kinds[i], sink);
    return result;
}

class StatementSource : public Query::Source {
public:
    StatementSource(sqlite3* db, const QString& sql, const Params& params) : st_(db, sql) { st_.bind(params); }

    ResultSet read() override { return readResult(st_); }

private:
    Statement st_;
};

} // namespace

std::unique_ptr<DataFile> DataFile::open(const QString& path, const QString& key)
{
    if (!isRawKey(key))
        return openWith(path, key.toUtf8(), openFlags);
    if (std::unique_ptr<DataFile> db = openRaw(path, key))
        return db;
    // A file made while such keys were still derived: re-keyed once, it opens raw from then on.
    std::move(*openWith(path, key.toUtf8(), openFlags)).rekey(rawKeySpec(key));
    if (std::unique_ptr<DataFile> db = openRaw(path, key))
        return db;
    return openWith(path, key.toUtf8(), openFlags); // the re-key failed and left the file as it was
}

std::unique_ptr<DataFile> DataFile::openRaw(const QString& path, const QString& key)
{
    try {
        return openWith(path, rawKeySpec(key), openFlags);
    } catch (const DbError& e) {
        if (!e.isNotADatabase()) // a missing file, a lock: the key is not the question
            throw;
        return nullptr;
    }
}

std::unique_ptr<DataFile> DataFile::openUnchanged(const QString& path, const QString& key)
{
    const QString uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QStringLiteral("?immutable=1");
    constexpr int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (!isRawKey(key))
        return openWith(uri, key.toUtf8(), flags);
    try {
        return openWith(uri, rawKeySpec(key), flags);
    } catch (const DbError& e) {
        if (!e.isNotADatabase())
            throw;
        return openWith(uri, key.toUtf8(), flags); // made while such keys were still derived
    }
}

std::unique_ptr<DataFile> DataFile::create(const QString& path, const QString& key)
{
    if (QFileInfo::exists(path))
        throw FileError(QStringLiteral("file already exists: %1").arg(path));
    return openWith(path, keySpec(key), openFlags | SQLITE_OPEN_CREATE);
}

std::unique_ptr<DataFile> DataFile::openWith(const QString& path, const QByteArray& keySpec, int flags)
{
    if (flags & SQLITE_OPEN_CREATE)
        return openInForm(path, keySpec, flags, NewFileForm);
    std::optional<DbError> refusal; // the first, for a wrong key's message
    for (const CipherForm form : OpeningForms()) {
        try {
            return openInForm(path, keySpec, flags, form);
        } catch (const DbError& e) {
            if (!e.isNotADatabase()) // a missing file, a lock: the form is not the question
                throw;
            if (!refusal)
                refusal = e;
        }
    }
    throw *refusal;
}

std::unique_ptr<DataFile> DataFile::openInForm(const QString& path, const QByteArray& keySpec, int flags,
                                               CipherForm form)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    std::unique_ptr<DataFile> db(new DataFile(raw, path)); // closes the handle if anything below throws
    if (rc != SQLITE_OK)
        fail(raw, rc);
    db->configure(keySpec, form);
    return db;
}

void DataFile::configure(const QByteArray& keySpec, CipherForm form)
{
    // Without the cipher, keying is a no-op and the file would be written in the clear.
    if (query(QStringLiteral("PRAGMA cipher_version"), {}).isEmpty())
        throw DbError(QStringLiteral("程序所用的 SQLite 库不是 SQLCipher, 无法加密, 拒绝打开数据文件。"));
    if (keySpec.isEmpty())
        throw SettingsError(QStringLiteral("设置文件中没有数据库密码。"));
    const int rc = sqlite3_key(db_, keySpec.constData(), int(keySpec.size()));
    if (rc != SQLITE_OK)
        fail(db_, rc);
    ApplyCipherForm(db_, form);
    // Before the first read: a start beside a program that is committing waits its turn.
    sqlite3_busy_handler(db_, busyWait, nullptr);
    query(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}); // a wrong key fails here
    RegisterLike(db_);
    query(QStringLiteral("PRAGMA journal_mode=DELETE"), {});
    exec(QStringLiteral("PRAGMA synchronous=FULL"), {});
}

// The engine rewrites every page under the new key in one write transaction over the
// rollback journal, so a failure leaves the file under its old key. It reports no
// failure, though, and may leave this connection half re-keyed: the caller drops it and
// opens the file again to see which key holds. It does not wait for another program's
// lock: the re-key is tried again at the next start.
void DataFile::rekey(const QByteArray& keySpec) &&
{
    sqlite3_busy_timeout(db_, 0);
    sqlite3_rekey(db_, keySpec.constData(), int(keySpec.size()));
    statements_->clear();
    sqlite3_close(db_);
    db_ = nullptr;
}

DataFile::DataFile(sqlite3* db, QString path)
    : db_(db), path_(std::move(path)), statements_(std::make_unique<StatementCache>())
{
}

DataFile::~DataFile()
{
    statements_->clear(); // a statement left unfinalized keeps the file open
    sqlite3_close(db_);
}

Query DataFile::prepare(const QString& sql, const Params& params)
{
    return Query(std::make_unique<StatementSource>(db_, sql, params));
}

ResultSet DataFile::query(const QString& sql, const Params& params)
{
    Statement st(db_, sql, statements_.get());
    st.bind(params);
    return readResult(st);
}

void DataFile::forEachRow(const QString& sql, const Params& params,
                          const std::function<void(const QStringList&)>& names,
                          const std::function<bool(RowValues)>& row)
{
    Statement st(db_, sql, statements_.get());
    st.bind(params);
    const auto [fieldNames, kinds] = st.fields();
    names(fieldNames);
    std::vector<RowValue> values(kinds.size());
    RowValueSink sink;
    while (st.step()) {
        for (size_t i = 0; i < kinds.size(); ++i) {
            sink.value = &values[i];
            st.readColumn(int(i), kinds[i], sink);
        }
        if (!row(values))
            return;
    }
}

namespace {

// One insert, prepared once and stepped again for every row.
class PreparedInsert : public RowWriter {
public:
    PreparedInsert(sqlite3* db, const QString& table, const QStringList& columns)
        : st_(db, QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')))
    {
    }
    void add(RowValues row) override
    {
        if (int(row.size()) != st_.parameterCount())
            throw ProgrammingError(QStringLiteral("a row of %1 values for %2 columns").arg(row.size()).arg(st_.parameterCount()));
        for (size_t i = 0; i < row.size(); ++i)
            st_.bindValue(int(i) + 1, row[i]);
        st_.step();
        st_.reset();
    }
    void finish() override {}

private:
    Statement st_;
};

} // namespace

void DataFile::readAll(const QString& sql, const std::function<void(RowValues)>& row)
{
    forEachRow(sql, {}, [](const QStringList&) {}, [&](RowValues r) {
        row(r);
        return true;
    });
}

std::unique_ptr<RowWriter> DataFile::writeRows(const QString& table, const QStringList& columns)
{
    return std::make_unique<PreparedInsert>(db_, table, columns);
}

int DataFile::exec(const QString& sql, const Params& params)
{
    Statement st(db_, sql, statements_.get());
    st.bind(params);
    while (st.step()) {
    }
    return sqlite3_changes(db_);
}

int DataFile::execEach(const QString& sql, const std::function<bool(Params& values)>& next)
{
    Statement st(db_, sql);
    Params values;
    int changed = 0;
    while (next(values)) {
        st.bind(values);
        while (st.step()) {
        }
        changed += sqlite3_changes(db_);
        st.reset();
    }
    return changed;
}

qint64 DataFile::lastInsertId()
{
    return sqlite3_last_insert_rowid(db_);
}

bool DataFile::inTransaction() const
{
    return !sqlite3_get_autocommit(db_);
}

// The write lock now rather than at the first write, so a booking never fails halfway for
// another program's lock.
void DataFile::beginWrite()
{
    exec(QStringLiteral("BEGIN IMMEDIATE"), {});
}

// The transaction holds the file's write lock from its begin already.
ResultSet DataFile::lockedRead(const QString& sql, const Params& params)
{
    return query(sql, params);
}

// The first read takes the shared lock, and with it the moment.
void DataFile::beginSnapshot()
{
    exec(QStringLiteral("BEGIN DEFERRED"), {});
    try {
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"), {});
    } catch (const DbError&) {
        try {
            exec(QStringLiteral("ROLLBACK"), {});
        } catch (const DbError&) {
            // Nothing was read; the failure that matters is the first.
        }
        throw;
    }
}

// This engine version's limit on a statement's values.
int DataFile::mostParameters() const
{
    return 999;
}

// A NOCASE column compares by folding ASCII letters as it goes, as lower() folds them.
QString DataFile::caseBlindGroupKey(const QString& column) const
{
    return column;
}

void DataFile::resetIdentity(const QString& table, const QString& key)
{
    exec(QStringLiteral("UPDATE sqlite_sequence SET seq = (SELECT coalesce(max(%2), 0) FROM %1) WHERE name = ?")
             .arg(table, key),
         {table});
}

void DataFile::clearTables(const QStringList& tables)
{
    for (const QString& table : tables)
        exec(QStringLiteral("DELETE FROM %1").arg(table), {});
}

// The engine keeps its indexes up cheaply enough in a bulk insert into a file.
QStringList DataFile::setIndexesAside(const QStringList&)
{
    return {};
}

bool DataFile::holdsTable(const QString& table)
{
    return query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table})
               .recordCount()
        > 0;
}

int DataFile::schemaVersion()
{
    return query(QStringLiteral("PRAGMA user_version"), {}).value(0, 0).toInt();
}

void DataFile::setSchemaVersion(int version)
{
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version), {});
}

void DataFile::setCacheKiB(qint64 kib)
{
    exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kib), {});
}

DataFile::Pages DataFile::pages()
{
    return {query(QStringLiteral("PRAGMA page_count"), {}).value(0, 0).toLongLong(),
            query(QStringLiteral("PRAGMA page_size"), {}).value(0, 0).toLongLong()};
}

QString DataFile::checkFindings(bool full)
{
    const ResultSet verdict = query(full ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check"), {});
    return verdict.isEmpty() ? QString() : verdict.value(0, 0).toString();
}

// SQLCipher 4 reports its own format's page check as SHA512; the 3.x format's is SHA1.
bool DataFile::inEngineOwnFormat()
{
    return query(QStringLiteral("PRAGMA cipher_hmac_algorithm"), {}).value(0, 0).toString().contains(QStringLiteral("512"));
}

// A key given with ATTACH gets the engine's defaults, whatever form this file was opened
// in; an empty file attaches as a new database on a connection that may not create files.
void DataFile::exportInEngineFormat(const QString& target, const QString& key)
{
    const int version = schemaVersion();
    exec(QStringLiteral("ATTACH DATABASE ? AS converted KEY ?"), {target, QString::fromUtf8(keySpec(key))});
    try {
        query(QStringLiteral("SELECT sqlcipher_export('converted')"), {});
        exec(QStringLiteral("PRAGMA converted.user_version = %1").arg(version), {});
    } catch (const DbError&) {
        exec(QStringLiteral("DETACH DATABASE converted"), {});
        throw;
    }
    exec(QStringLiteral("DETACH DATABASE converted"), {});
}

namespace {

sqlite3_file* engineFile(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        throw DbError(QStringLiteral("the data file's handle cannot be had"));
    return file;
}

qint64 engineFileSize(sqlite3* db, sqlite3_file* file)
{
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        fail(db, rc);
    return size;
}

// Reads n bytes at at in pieces the engine's read takes (an int's worth at most).
void readEngineFile(sqlite3_file* file, char* into, qint64 n, qint64 at)
{
    constexpr qint64 pieceBytes = qint64(8) << 20;
    for (qint64 done = 0; done < n;) {
        const int piece = int(std::min(pieceBytes, n - done));
        if (const int rc = file->pMethods->xRead(file, into + done, piece, at + done); rc != SQLITE_OK)
            throw DbError(QStringLiteral("the data file cannot be read (code %1)").arg(rc));
        done += piece;
    }
}

} // namespace

qint64 DataFile::fileBytes() const
{
    return engineFileSize(db_, engineFile(db_));
}

void DataFile::readFileBytes(const std::function<void(const char*, qint64)>& sink) const
{
    sqlite3_file* file = engineFile(db_);
    const qint64 size = engineFileSize(db_, file);
    constexpr qint64 pieceBytes = qint64(1) << 20;
    std::vector<char> piece(pieceBytes);
    for (qint64 at = 0; at < size;) {
        const qint64 n = std::min(pieceBytes, size - at);
        readEngineFile(file, piece.data(), n, at);
        sink(piece.data(), n);
        at += n;
    }
}

void DataFile::readFileInto(std::vector<char>& into) const
{
    sqlite3_file* file = engineFile(db_);
    into.resize(size_t(engineFileSize(db_, file)));
    readEngineFile(file, into.data(), qint64(into.size()), 0);
}

void DataFile::addTextFunction(const char* name, QString (*fn)(const QVariant&))
{
    auto* data = new TextFunction{fn};
    const auto destroy = [](void* p) { delete static_cast<TextFunction*>(p); };
    // The engine owns data from here and frees it through destroy, also on failure.
    const int rc = sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data,
                                              callTextFunction, nullptr, nullptr, destroy);
    if (rc != SQLITE_OK)
        fail(db_, rc);
}

EngineTicks::EngineTicks(DataFile& file, std::function<void()> tick) : file_(file), tick_(std::move(tick))
{
    constexpr int everyInstructions = 100000; // some hundred microseconds of engine work
    sqlite3_progress_handler(
        file_.handle(), everyInstructions,
        [](void* tick) {
            (*static_cast<std::function<void()>*>(tick))();
            return 0; // go on
        },
        &tick_);
}

EngineTicks::~EngineTicks()
{
    sqlite3_progress_handler(file_.handle(), 0, nullptr, nullptr);
}

ReadTransaction::ReadTransaction(DataFile& file) : file_(file)
{
    file_.beginSnapshot();
}

ReadTransaction::~ReadTransaction()
{
    rollBack();
}

void ReadTransaction::rollBack() noexcept
{
    try {
        file_.exec(QStringLiteral("ROLLBACK"), {});
    } catch (const DbError&) {
        // Nothing was written; the lock goes with the connection at the latest.
    }
}
