#include "Schema.h"

#include "CipherForm.h"
#include "DbError.h"
#include "NumberFormat.h"
#include "Transaction.h"

#include <iterator>

namespace {

// Names looked up by equality compare without letter case; dates are 'YYYY-MM-DD' text of
// a real day; the flag is 0 or 1. Number columns are guarded by triggers (below).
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
        hNum REAL,
        hRukujia REAL,
        hBak TEXT,
        jiecun REAL))sql",
    R"sql(CREATE TABLE xiaoshoujilu (
        XID INTEGER PRIMARY KEY AUTOINCREMENT,
        xshijian DATE NOT NULL CHECK (typeof(xshijian) = 'text' AND xshijian IS date(julianday(xshijian))),
        xNo TEXT NOT NULL COLLATE NOCASE,
        xName TEXT,
        xLeibie TEXT,
        xNum REAL,
        xDanwei TEXT,
        xRukujia REAL,
        xXiaojia REAL,
        xLirun REAL))sql",
    R"sql(CREATE TABLE jinhuojilu (
        JID INTEGER PRIMARY KEY AUTOINCREMENT,
        jshijian DATE NOT NULL CHECK (typeof(jshijian) = 'text' AND jshijian IS date(julianday(jshijian))),
        jNo TEXT NOT NULL COLLATE NOCASE,
        jren TEXT,
        jRukujia REAL,
        jNum REAL,
        jBak TEXT))sql",
    "CREATE INDEX xiaoshoujilu_xNo ON xiaoshoujilu (xNo)",
    "CREATE INDEX xiaoshoujilu_xshijian ON xiaoshoujilu (xshijian)",
    "CREATE INDEX jinhuojilu_jNo ON jinhuojilu (jNo)",
    "CREATE INDEX jinhuojilu_jshijian ON jinhuojilu (jshijian)",
};

// What brings a file of an older version up to date: upgrades[v - 1] takes version v to v + 1.
const char* const upgrades[] = {
    "CREATE INDEX IF NOT EXISTS jinhuojilu_jshijian ON jinhuojilu (jshijian)",
};
static_assert(std::size(upgrades) == SchemaVersion - 1);

struct NumberColumn {
    const char* table;
    const char* column;
};

const NumberColumn numberColumns[] = {
    {"Huopin", "hNum"},       {"Huopin", "hRukujia"},       {"Huopin", "jiecun"},
    {"xiaoshoujilu", "xNum"}, {"xiaoshoujilu", "xRukujia"}, {"xiaoshoujilu", "xXiaojia"},
    {"xiaoshoujilu", "xLirun"}, {"jinhuojilu", "jRukujia"}, {"jinhuojilu", "jNum"},
};

// A number column refuses text that does not convert to a number. A CHECK cannot tell:
// this engine tests it before the column's affinity converts the text, so an AFTER trigger
// looks at the value as stored.
QStringList numberTriggers()
{
    QStringList out;
    for (const NumberColumn& n : numberColumns) {
        const QString table = QString::fromLatin1(n.table);
        const QString column = QString::fromLatin1(n.column);
        for (const QString& event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE OF ") + column})
            out << QStringLiteral("CREATE TRIGGER %1_%2_%3 AFTER %4 ON %1 "
                                  "WHEN typeof(NEW.%2) NOT IN ('real', 'integer', 'null') "
                                  "BEGIN SELECT RAISE(ABORT, '%2 must be a number'); END")
                       .arg(table, column, event.left(6).toLower(), event);
    }
    return out;
}

QString numberAsText(const QVariant& value)
{
    return value.typeId() == QMetaType::Double ? NumberText(value.toDouble()) : value.toString();
}

// A wrong key, a damaged file, a file of another kind and one in a format this engine
// cannot read (SQLCipher 3 never reads SQLCipher 4's own) all give the engine's one "not a
// database"; say what to check before it, and that the file was left as it was.
Database openKeyed(const QString& path, const QString& password)
{
    try {
        return Database::open(path, password);
    } catch (const DbError& e) {
        if (!e.isNotADatabase())
            throw;
        throw DbError(QStringLiteral("无法打开数据文件 %1。请检查: 数据文件 config.dll 与设置文件 kestrova.ini 必须是同一套安装的 "
                                     "(密码只保存在设置文件中); 数据文件也可能已损坏, 或者不是本系统的数据文件; "
                                     "它也可能由较新版本的数据库引擎写成 (本程序使用 SQLCipher %2, 读不了更新版本的格式)。"
                                     "数据文件没有任何改动。\n\n%3")
                          .arg(path, QString::number(CipherMajorVersion()), e.text()),
                      e.code(), e.extendedCode());
    }
}

// Runs once, on the first opening by this program; all or nothing.
void upgrade(Database& db, int version)
{
    Transaction tx(db);
    for (int v = version; v < SchemaVersion; ++v)
        db.exec(QString::fromUtf8(upgrades[v - 1]));
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    tx.commit();
}

} // namespace

void CreateSchema(Database& db)
{
    Transaction tx(db);
    for (const char* sql : schemaStatements)
        db.exec(QString::fromUtf8(sql));
    for (const QString& sql : numberTriggers())
        db.exec(sql);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    tx.commit();
}

void RegisterFunctions(Database& db)
{
    db.addTextFunction("numtext", numberAsText);
}

Database OpenDataFile(const QString& path, const QString& password)
{
    Database db = openKeyed(path, password);
    const int version = db.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toInt();
    if (version == 0)
        throw DbError(QStringLiteral("数据文件 %1 中没有本系统的数据表。").arg(path));
    if (version > SchemaVersion)
        throw DbError(QStringLiteral("数据文件 %1 由较新版本的 Kestrova 写成 (数据结构版本 %2, 本程序只认识到 %3), "
                                     "请使用新版程序打开。")
                          .arg(path).arg(version).arg(SchemaVersion));
    if (version < SchemaVersion)
        upgrade(db, version);
    RegisterFunctions(db);
    return db;
}
