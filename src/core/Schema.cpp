/*
 * Defines tables and indexes as SQL text, creates them in one go, and opens existing data files.
 * CreateSchema stamps SchemaVersion into the file's user_version, and OpenDataFile reads that
 * stamp back to decide whether the file can be used. A connection gets the numtext function
 * through RegisterFunctions; OpenDataFile does this itself, while CreateSchema leaves it to its
 * caller.
 */
#include "Schema.h"

#include "DbError.h"
#include "NumberFormat.h"
#include "Transaction.h"

namespace {

// Names looked up by equality compare without letter case; number columns refuse text
// that is not a number; dates are 'YYYY-MM-DD' text; the flag is 0 or 1.
const char* const schemaStatements[] = {
    R"sql(CREATE TABLE admin (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        caozuoyuan TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (length(caozuoyuan) BETWEEN 1 AND 20),
        mima TEXT NOT NULL CHECK (typeof(mima) = 'text' AND length(mima) = 32 AND mima NOT GLOB '*[^0-9a-f]*'),
        isguanli BOOLEAN NOT NULL DEFAULT 0 CHECK (isguanli IN (0, 1))))sql",
    R"sql(CREATE TABLE leibie (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        leibie TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (length(leibie) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE danwei (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        danwei TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (length(danwei) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE pinpai (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        pinpai TEXT NOT NULL COLLATE NOCASE UNIQUE CHECK (length(pinpai) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE Huopin (
        ID INTEGER PRIMARY KEY AUTOINCREMENT,
        hNo TEXT NOT NULL COLLATE NOCASE UNIQUE,
        hLeibie TEXT COLLATE NOCASE,
        hName TEXT COLLATE NOCASE,
        hGuige TEXT COLLATE NOCASE,
        hDanwei TEXT COLLATE NOCASE,
        hPinpai TEXT COLLATE NOCASE,
        hNum REAL CHECK (typeof(hNum) IN ('real', 'integer', 'null')),
        hRukujia REAL CHECK (typeof(hRukujia) IN ('real', 'integer', 'null')),
        hBak TEXT,
        jiecun REAL CHECK (typeof(jiecun) IN ('real', 'integer', 'null'))))sql",
    R"sql(CREATE TABLE xiaoshoujilu (
        XID INTEGER PRIMARY KEY AUTOINCREMENT,
        xshijian DATE NOT NULL CHECK (typeof(xshijian) = 'text' AND xshijian = date(xshijian)),
        xNo TEXT NOT NULL COLLATE NOCASE,
        xName TEXT,
        xLeibie TEXT,
        xNum REAL CHECK (typeof(xNum) IN ('real', 'integer', 'null')),
        xDanwei TEXT,
        xRukujia REAL CHECK (typeof(xRukujia) IN ('real', 'integer', 'null')),
        xXiaojia REAL CHECK (typeof(xXiaojia) IN ('real', 'integer', 'null')),
        xLirun REAL CHECK (typeof(xLirun) IN ('real', 'integer', 'null'))))sql",
    R"sql(CREATE TABLE jinhuojilu (
        JID INTEGER PRIMARY KEY AUTOINCREMENT,
        jshijian DATE NOT NULL CHECK (typeof(jshijian) = 'text' AND jshijian = date(jshijian)),
        jNo TEXT NOT NULL COLLATE NOCASE,
        jren TEXT,
        jRukujia REAL CHECK (typeof(jRukujia) IN ('real', 'integer', 'null')),
        jNum REAL CHECK (typeof(jNum) IN ('real', 'integer', 'null')),
        jBak TEXT))sql",
    "CREATE INDEX xiaoshoujilu_xNo ON xiaoshoujilu (xNo)",
    "CREATE INDEX xiaoshoujilu_xshijian ON xiaoshoujilu (xshijian)",
    "CREATE INDEX jinhuojilu_jNo ON jinhuojilu (jNo)",
};

QString numberAsText(const QVariant& value)
{
    // Only doubles take the NumberText form. Integers, text and null go through toString, so a
    // null argument becomes empty text.
    return value.typeId() == QMetaType::Double ? NumberText(value.toDouble()) : value.toString();
}

} // namespace

void CreateSchema(const Database& db)
{
    // The tables, indexes and version stamp share one transaction, and commit is reached only
    // after the last statement. A reader therefore finds either the whole set with its version or
    // none of it.
    Transaction tx(db);
    for (const char* sql : schemaStatements)
        db.exec(QString::fromUtf8(sql));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    tx.commit();
}

// SQLite keeps added functions per connection, not in the file. A connection that runs SQL using
// numtext, such as the remarks of TicketLines, needs this call first.
void RegisterFunctions(Database& db)
{
    db.addTextFunction("numtext", numberAsText);
}

Database OpenDataFile(const QString& path, const QString& password)
{
    Database db = Database::open(path, password);
    // SQLite reports user_version as 0 until something sets it, so 0 marks a file that
    // CreateSchema did not stamp.
    const int version = db.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt();
    if (version == 0)
        throw DbError(QStringLiteral("%1 holds no Kestrova tables").arg(path));
    // Versions from 1 up to SchemaVersion pass; one above it is refused before the caller gets a
    // connection to a layout this program does not know.
    if (version > SchemaVersion)
        throw DbError(QStringLiteral("%1 was written by a newer Kestrova (schema %2; this program knows %3)")
                          .arg(path).arg(version).arg(SchemaVersion));
    RegisterFunctions(db);
    return db;
}
