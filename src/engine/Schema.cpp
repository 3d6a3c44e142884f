#include "Schema.h"

#include "Catalogue.h"
#include "Connection.h"
#include "DbError.h"
#include "FileSync.h"
#include "NumberFormat.h"
#include "Transaction.h"
#include "sqlcipher/CipherForm.h"
#include "sqlcipher/DataFile.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include <iterator>

namespace {

// The shop's own details for its receipts and labels: one row, the same on every till. The
// text is portable, so the data file, the server and the upgrade share it.
const char* const shopDetailsTable = R"sql(CREATE TABLE dianpuxinxi (
        ID integer PRIMARY KEY CHECK (ID = 1),
        dMingcheng text NOT NULL DEFAULT '' CHECK (length(dMingcheng) <= 30),
        dDizhi text NOT NULL DEFAULT '' CHECK (length(dDizhi) <= 60),
        dDianhua text NOT NULL DEFAULT '' CHECK (length(dDianhua) <= 30),
        dYejiao text NOT NULL DEFAULT '' CHECK (length(dYejiao) <= 60)))sql";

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

// The counter's tables: the retail price of a goods (by its number: a goods without one has
// no row), the tickets, and each ticket's lines, a line linked to the sales row it booked;
// a sales row deleted in the sales records leaves its line, unlinked. xiaopiaohao is one row
// a ticket's booking locks while it takes the day's next number.
const char* const counterStatements[] = {
    R"sql(CREATE TABLE lingshoujia (
        lNo TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
        lJia REAL NOT NULL))sql",
    R"sql(CREATE TABLE xiaopiao (
        PID INTEGER PRIMARY KEY AUTOINCREMENT,
        pNo TEXT NOT NULL UNIQUE,
        pshijian DATE NOT NULL CHECK (typeof(pshijian) = 'text' AND pshijian IS date(julianday(pshijian))),
        pShike TEXT NOT NULL,
        pXuhao INTEGER NOT NULL,
        pCaozuoyuan TEXT NOT NULL,
        pFukuan TEXT NOT NULL,
        pHeji REAL,
        pZhekou REAL,
        pYingshou REAL,
        pShishou REAL,
        pZhaoling REAL,
        UNIQUE (pshijian, pXuhao)))sql",
    R"sql(CREATE TABLE xiaopiaohang (
        PHID INTEGER PRIMARY KEY AUTOINCREMENT,
        phPID INTEGER NOT NULL REFERENCES xiaopiao (PID),
        phXID INTEGER,
        phNo TEXT NOT NULL COLLATE NOCASE,
        phName TEXT,
        phGuige TEXT,
        phDanjia REAL,
        phNum REAL,
        phZhekou REAL,
        phJine REAL))sql",
    "CREATE INDEX xiaopiaohang_phPID ON xiaopiaohang (phPID)",
    "CREATE INDEX xiaopiaohang_phXID ON xiaopiaohang (phXID)",
    R"sql(CREATE TRIGGER xiaoshoujilu_delete_unlinks AFTER DELETE ON xiaoshoujilu
        BEGIN UPDATE xiaopiaohang SET phXID = NULL WHERE phXID = OLD.XID; END)sql",
    "CREATE TABLE xiaopiaohao (ID INTEGER PRIMARY KEY CHECK (ID = 1), zuihou TEXT)",
    "INSERT INTO xiaopiaohao (ID) VALUES (1)",
};

// The same tables on a server. Names and goods numbers are citext, so that they compare,
// sort and stay unique without letter case as the data file's NOCASE columns do; numbers
// are double precision and dates dates, which the server checks itself. The version is
// kept in a table of its own.
const char* const serverSchemaStatements[] = {
    "CREATE EXTENSION IF NOT EXISTS citext",
    R"sql(CREATE TABLE admin (
        ID bigint generated by default as identity PRIMARY KEY,
        caozuoyuan citext NOT NULL UNIQUE CHECK (char_length(caozuoyuan) BETWEEN 1 AND 20),
        mima text NOT NULL CHECK (mima ~ '^[0-9a-f]{32}$'),
        isguanli boolean NOT NULL DEFAULT false))sql",
    R"sql(CREATE TABLE leibie (
        ID bigint generated by default as identity PRIMARY KEY,
        leibie citext NOT NULL UNIQUE CHECK (char_length(leibie) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE danwei (
        ID bigint generated by default as identity PRIMARY KEY,
        danwei citext NOT NULL UNIQUE CHECK (char_length(danwei) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE pinpai (
        ID bigint generated by default as identity PRIMARY KEY,
        pinpai citext NOT NULL UNIQUE CHECK (char_length(pinpai) BETWEEN 1 AND 20)))sql",
    R"sql(CREATE TABLE Huopin (
        ID bigint generated by default as identity PRIMARY KEY,
        hNo citext NOT NULL UNIQUE,
        hLeibie citext,
        hName citext,
        hGuige citext,
        hDanwei citext,
        hPinpai citext,
        hNum double precision,
        hRukujia double precision,
        hBak text,
        jiecun double precision))sql",
    R"sql(CREATE TABLE xiaoshoujilu (
        XID bigint generated by default as identity PRIMARY KEY,
        xshijian date NOT NULL,
        xNo citext NOT NULL,
        xName text,
        xLeibie text,
        xNum double precision,
        xDanwei text,
        xRukujia double precision,
        xXiaojia double precision,
        xLirun double precision))sql",
    R"sql(CREATE TABLE jinhuojilu (
        JID bigint generated by default as identity PRIMARY KEY,
        jshijian date NOT NULL,
        jNo citext NOT NULL,
        jren text,
        jRukujia double precision,
        jNum double precision,
        jBak text))sql",
    // The sales' goods numbers are indexed by the counter's (xNo, XID), below.
    "CREATE INDEX xiaoshoujilu_xshijian ON xiaoshoujilu (xshijian)",
    "CREATE INDEX jinhuojilu_jNo ON jinhuojilu (jNo)",
    "CREATE INDEX jinhuojilu_jshijian ON jinhuojilu (jshijian)",
    // The containment searches on goods numbers and names read a trigram index: on a million
    // goods a search of two characters or more takes a few milliseconds instead of a quarter
    // of a second (bench_server); one of a single character reads the whole index instead.
    "CREATE EXTENSION IF NOT EXISTS pg_trgm",
    "CREATE INDEX Huopin_hNo_trgm ON Huopin USING gin ((hNo::text) gin_trgm_ops)",
    "CREATE INDEX Huopin_hName_trgm ON Huopin USING gin ((hName::text) gin_trgm_ops)",
    // numtext() as the data file's: 15 significant digits, the exponent form from 1E+15
    // and below 1E-04, no trailing zeros.
    R"sql(CREATE FUNCTION numtext(x double precision) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
    DECLARE
        s text;
        digits text;
        e int;
        sign text := CASE WHEN x < 0 THEN '-' ELSE '' END;
    BEGIN
        IF x = 0 THEN RETURN '0'; END IF;
        IF x = 'NaN'::float8 THEN RETURN 'NaN'; END IF;
        IF x = 'Infinity'::float8 THEN RETURN 'Infinity'; END IF;
        IF x = '-Infinity'::float8 THEN RETURN '-Infinity'; END IF;
        s := trim(to_char(abs(x), '9.99999999999999EEEE'));
        digits := rtrim(replace(split_part(s, 'e', 1), '.', ''), '0');
        e := split_part(s, 'e', 2)::int;
        IF digits = '' THEN digits := '0'; END IF;
        IF e >= 15 OR e < -4 THEN
            RETURN sign || left(digits, 1) || CASE WHEN length(digits) > 1 THEN '.' || substr(digits, 2) ELSE '' END
                || 'E' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(abs(e)::text, 2, '0');
        ELSIF e < 0 THEN
            RETURN sign || '0.' || repeat('0', -e - 1) || digits;
        ELSIF length(digits) <= e + 1 THEN
            RETURN sign || digits || repeat('0', e + 1 - length(digits));
        END IF;
        RETURN sign || left(digits, e + 1) || '.' || substr(digits, e + 2);
    END
    $f$)sql",
    // total() as the data file's: the sum of the numbers, 0 for none, always a real.
    "CREATE AGGREGATE total(double precision) (SFUNC = float8pl, STYPE = double precision, INITCOND = '0')",
    "CREATE TABLE kestrova_schema (version integer NOT NULL)",
};

// The counter's tables on a server; the line's link to its sales row is a foreign key that
// a deleted sales row sets to null.
const char* const serverCounterStatements[] = {
    R"sql(CREATE TABLE lingshoujia (
        lNo citext PRIMARY KEY,
        lJia double precision NOT NULL))sql",
    R"sql(CREATE TABLE xiaopiao (
        PID bigint generated by default as identity PRIMARY KEY,
        pNo text NOT NULL UNIQUE,
        pshijian date NOT NULL,
        pShike text NOT NULL,
        pXuhao integer NOT NULL,
        pCaozuoyuan text NOT NULL,
        pFukuan text NOT NULL,
        pHeji double precision,
        pZhekou double precision,
        pYingshou double precision,
        pShishou double precision,
        pZhaoling double precision,
        UNIQUE (pshijian, pXuhao)))sql",
    R"sql(CREATE TABLE xiaopiaohang (
        PHID bigint generated by default as identity PRIMARY KEY,
        phPID bigint NOT NULL REFERENCES xiaopiao (PID),
        phXID bigint REFERENCES xiaoshoujilu (XID) ON DELETE SET NULL,
        phNo citext NOT NULL,
        phName text,
        phGuige text,
        phDanjia double precision,
        phNum double precision,
        phZhekou double precision,
        phJine double precision))sql",
    "CREATE INDEX xiaopiaohang_phPID ON xiaopiaohang (phPID)",
    "CREATE INDEX xiaopiaohang_phXID ON xiaopiaohang (phXID)",
    // A goods' latest sale, for the price of a goods without a retail price.
    "CREATE INDEX xiaoshoujilu_xNo_XID ON xiaoshoujilu (xNo, XID)",
    "CREATE TABLE xiaopiaohao (ID integer PRIMARY KEY CHECK (ID = 1), zuihou text)",
    "INSERT INTO xiaopiaohao (ID) VALUES (1)",
};

// The stocktaking tables: counts and their lines, the adjustment records a booked count
// leaves, and the minimum stock per goods. zDi says whether the goods is at or below its
// minimum; triggers on Huopin keep it, so the number of low goods is read from an index
// instead of comparing every goods with its minimum. pandiansuo holds one row that starting
// and booking a count lock, so that a count's snapshot and the adjustments it sees were
// taken at one moment.
const char* const stocktakingStatements[] = {
    R"sql(CREATE TABLE pandian (
        PID INTEGER PRIMARY KEY AUTOINCREMENT,
        pRiqi DATE NOT NULL CHECK (typeof(pRiqi) = 'text' AND pRiqi IS date(julianday(pRiqi))),
        pShike TEXT NOT NULL,
        pFanwei TEXT NOT NULL,
        pCaozuoyuan TEXT NOT NULL,
        pTiaozheng INTEGER NOT NULL DEFAULT 0,
        pZhuangtai INTEGER NOT NULL DEFAULT 0 CHECK (pZhuangtai IN (0, 1, 2)),
        pJzRiqi DATE CHECK (pJzRiqi IS NULL OR (typeof(pJzRiqi) = 'text' AND pJzRiqi IS date(julianday(pJzRiqi)))),
        pJzShijian TEXT,
        pJizhangren TEXT,
        pYuanyin TEXT))sql",
    R"sql(CREATE TABLE pandianhang (
        PHID INTEGER PRIMARY KEY,
        PID INTEGER NOT NULL,
        phNo TEXT NOT NULL COLLATE NOCASE,
        phYingyou REAL,
        phShipan REAL CHECK (phShipan >= 0),
        UNIQUE (PID, phNo)))sql",
    R"sql(CREATE TABLE kucuntiaozheng (
        TID INTEGER PRIMARY KEY AUTOINCREMENT,
        tPID INTEGER NOT NULL,
        tRiqi DATE NOT NULL CHECK (typeof(tRiqi) = 'text' AND tRiqi IS date(julianday(tRiqi))),
        tShijian TEXT NOT NULL,
        tNo TEXT NOT NULL COLLATE NOCASE,
        tName TEXT,
        tYingyou REAL,
        tShipan REAL,
        tBiandong REAL,
        tQian REAL,
        tHou REAL,
        tChayi REAL,
        tRukujia REAL,
        tCaozuoyuan TEXT,
        tYuanyin TEXT))sql",
    "CREATE INDEX kucuntiaozheng_tNo ON kucuntiaozheng (tNo)",
    "CREATE INDEX kucuntiaozheng_tPID ON kucuntiaozheng (tPID, tNo)",
    "CREATE INDEX kucuntiaozheng_tRiqi ON kucuntiaozheng (tRiqi)",
    R"sql(CREATE TABLE zuidikucun (
        zNo TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
        zZuidi REAL NOT NULL CHECK (zZuidi >= 0),
        zDi INTEGER NOT NULL DEFAULT 0 CHECK (zDi IN (0, 1))))sql",
    "CREATE INDEX zuidikucun_zDi ON zuidikucun (zDi) WHERE zDi = 1",
    "CREATE TABLE pandiansuo (ID INTEGER PRIMARY KEY)",
    "INSERT INTO pandiansuo (ID) VALUES (1)",
    R"sql(CREATE TRIGGER Huopin_zuidi_insert AFTER INSERT ON Huopin BEGIN
        UPDATE zuidikucun SET zDi = 1 - zDi
         WHERE zNo = NEW.hNo AND zDi <> (CASE WHEN NEW.hNum <= zZuidi THEN 1 ELSE 0 END);
    END)sql",
    R"sql(CREATE TRIGGER Huopin_zuidi_update AFTER UPDATE OF hNum, hNo ON Huopin BEGIN
        UPDATE zuidikucun SET zDi = 0 WHERE zNo = OLD.hNo AND zDi = 1 AND zNo <> NEW.hNo;
        UPDATE zuidikucun SET zDi = 1 - zDi
         WHERE zNo = NEW.hNo AND zDi <> (CASE WHEN NEW.hNum <= zZuidi THEN 1 ELSE 0 END);
    END)sql",
    R"sql(CREATE TRIGGER Huopin_zuidi_delete AFTER DELETE ON Huopin BEGIN
        UPDATE zuidikucun SET zDi = 0 WHERE zNo = OLD.hNo AND zDi = 1;
    END)sql",
};

// The same on a server. Its triggers run once a statement over the rows it changed, so
// that a count booked over many goods, or a restore, follows with one join.
const char* const serverStocktakingStatements[] = {
    R"sql(CREATE TABLE pandian (
        PID bigint generated by default as identity PRIMARY KEY,
        pRiqi date NOT NULL,
        pShike text NOT NULL,
        pFanwei text NOT NULL,
        pCaozuoyuan text NOT NULL,
        pTiaozheng bigint NOT NULL DEFAULT 0,
        pZhuangtai integer NOT NULL DEFAULT 0 CHECK (pZhuangtai IN (0, 1, 2)),
        pJzRiqi date,
        pJzShijian text,
        pJizhangren text,
        pYuanyin text))sql",
    R"sql(CREATE TABLE pandianhang (
        PHID bigint generated by default as identity PRIMARY KEY,
        PID bigint NOT NULL,
        phNo citext NOT NULL,
        phYingyou double precision,
        phShipan double precision CHECK (phShipan >= 0),
        UNIQUE (PID, phNo)))sql",
    R"sql(CREATE TABLE kucuntiaozheng (
        TID bigint generated by default as identity PRIMARY KEY,
        tPID bigint NOT NULL,
        tRiqi date NOT NULL,
        tShijian text NOT NULL,
        tNo citext NOT NULL,
        tName text,
        tYingyou double precision,
        tShipan double precision,
        tBiandong double precision,
        tQian double precision,
        tHou double precision,
        tChayi double precision,
        tRukujia double precision,
        tCaozuoyuan text,
        tYuanyin text))sql",
    "CREATE INDEX kucuntiaozheng_tNo ON kucuntiaozheng (tNo)",
    "CREATE INDEX kucuntiaozheng_tPID ON kucuntiaozheng (tPID, tNo)",
    "CREATE INDEX kucuntiaozheng_tRiqi ON kucuntiaozheng (tRiqi)",
    R"sql(CREATE TABLE zuidikucun (
        zNo citext NOT NULL PRIMARY KEY,
        zZuidi double precision NOT NULL CHECK (zZuidi >= 0),
        zDi integer NOT NULL DEFAULT 0 CHECK (zDi IN (0, 1))))sql",
    "CREATE INDEX zuidikucun_zDi ON zuidikucun (zDi) WHERE zDi = 1",
    "CREATE TABLE pandiansuo (ID integer PRIMARY KEY)",
    "INSERT INTO pandiansuo (ID) VALUES (1)",
    R"sql(CREATE FUNCTION zuidikucun_follow() RETURNS trigger LANGUAGE plpgsql AS $f$
    BEGIN
        IF TG_OP = 'DELETE' THEN
            UPDATE zuidikucun z SET zDi = 0 FROM o WHERE z.zNo = o.hNo AND z.zDi = 1;
            RETURN NULL;
        END IF;
        IF TG_OP = 'UPDATE' THEN
            UPDATE zuidikucun z SET zDi = 0 FROM o
             WHERE z.zNo = o.hNo AND z.zDi = 1 AND NOT EXISTS (SELECT 1 FROM n WHERE n.hNo = o.hNo);
        END IF;
        UPDATE zuidikucun z SET zDi = 1 - z.zDi FROM n
         WHERE z.zNo = n.hNo AND z.zDi <> (CASE WHEN n.hNum <= z.zZuidi THEN 1 ELSE 0 END);
        RETURN NULL;
    END
    $f$)sql",
    "CREATE TRIGGER Huopin_zuidi_insert AFTER INSERT ON Huopin REFERENCING NEW TABLE AS n "
    "FOR EACH STATEMENT EXECUTE FUNCTION zuidikucun_follow()",
    "CREATE TRIGGER Huopin_zuidi_update AFTER UPDATE ON Huopin REFERENCING OLD TABLE AS o NEW TABLE AS n "
    "FOR EACH STATEMENT EXECUTE FUNCTION zuidikucun_follow()",
    "CREATE TRIGGER Huopin_zuidi_delete AFTER DELETE ON Huopin REFERENCING OLD TABLE AS o "
    "FOR EACH STATEMENT EXECUTE FUNCTION zuidikucun_follow()",
};

// The counter's returns: a return (its number, the money given back, and for an exchange
// the ticket of the new goods and the difference) and its lines, each linked to the sale it
// gives back and to the negative sales row that books it. A deleted sales row leaves the
// line, unlinked, so what came back of a line still counts.
const char* const returnStatements[] = {
    R"sql(CREATE TABLE tuihuo (
        TID INTEGER PRIMARY KEY AUTOINCREMENT,
        tNo TEXT NOT NULL UNIQUE,
        tRiqi DATE NOT NULL CHECK (typeof(tRiqi) = 'text' AND tRiqi IS date(julianday(tRiqi))),
        tShike TEXT NOT NULL,
        tXuhao INTEGER NOT NULL,
        tCaozuoyuan TEXT NOT NULL,
        tFukuan TEXT NOT NULL,
        tYingtui REAL,
        tHuanPID INTEGER REFERENCES xiaopiao (PID),
        tChae REAL,
        UNIQUE (tRiqi, tXuhao)))sql",
    R"sql(CREATE TABLE tuihuohang (
        THID INTEGER PRIMARY KEY AUTOINCREMENT,
        thTID INTEGER NOT NULL REFERENCES tuihuo (TID),
        thYuanXID INTEGER,
        thXID INTEGER,
        thPHID INTEGER REFERENCES xiaopiaohang (PHID),
        thNo TEXT NOT NULL COLLATE NOCASE,
        thNum REAL,
        thJine REAL,
        thJinqian INTEGER NOT NULL DEFAULT 0 CHECK (thJinqian IN (0, 1))))sql",
    "CREATE INDEX tuihuohang_thTID ON tuihuohang (thTID)",
    "CREATE INDEX tuihuohang_thYuanXID ON tuihuohang (thYuanXID)",
    "CREATE INDEX tuihuohang_thXID ON tuihuohang (thXID)",
    "CREATE INDEX tuihuohang_thPHID ON tuihuohang (thPHID)",
    R"sql(CREATE TRIGGER xiaoshoujilu_delete_unlinks_returns AFTER DELETE ON xiaoshoujilu
        BEGIN UPDATE tuihuohang SET thYuanXID = NULL WHERE thYuanXID = OLD.XID;
              UPDATE tuihuohang SET thXID = NULL WHERE thXID = OLD.XID; END)sql",
};

// The returns on a server; a deleted sales row sets the links to it to null.
const char* const serverReturnStatements[] = {
    R"sql(CREATE TABLE tuihuo (
        TID bigint generated by default as identity PRIMARY KEY,
        tNo text NOT NULL UNIQUE,
        tRiqi date NOT NULL,
        tShike text NOT NULL,
        tXuhao integer NOT NULL,
        tCaozuoyuan text NOT NULL,
        tFukuan text NOT NULL,
        tYingtui double precision,
        tHuanPID bigint REFERENCES xiaopiao (PID),
        tChae double precision,
        UNIQUE (tRiqi, tXuhao)))sql",
    R"sql(CREATE TABLE tuihuohang (
        THID bigint generated by default as identity PRIMARY KEY,
        thTID bigint NOT NULL REFERENCES tuihuo (TID),
        thYuanXID bigint REFERENCES xiaoshoujilu (XID) ON DELETE SET NULL,
        thXID bigint REFERENCES xiaoshoujilu (XID) ON DELETE SET NULL,
        thPHID bigint REFERENCES xiaopiaohang (PHID),
        thNo citext NOT NULL,
        thNum double precision,
        thJine double precision,
        thJinqian integer NOT NULL DEFAULT 0 CHECK (thJinqian IN (0, 1))))sql",
    "CREATE INDEX tuihuohang_thTID ON tuihuohang (thTID)",
    "CREATE INDEX tuihuohang_thYuanXID ON tuihuohang (thYuanXID)",
    "CREATE INDEX tuihuohang_thXID ON tuihuohang (thXID)",
    "CREATE INDEX tuihuohang_thPHID ON tuihuohang (thPHID)",
};

// The shop's backups that succeeded (数据备份 or automatic), whichever till made them: the
// reminder and 自动备份 read the last one here. Times are the making till's clock, as text
// that sorts; the place is the folder as that till named it, and the computer is that till's.
const char* const backupRecordStatements[] = {
    R"sql(CREATE TABLE beifenjilu (
        BID INTEGER PRIMARY KEY AUTOINCREMENT,
        bShijian TEXT NOT NULL
            CHECK (bShijian GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'),
        bDaxiao INTEGER NOT NULL CHECK (bDaxiao >= 0),
        bWeizhi TEXT NOT NULL,
        bDiannao TEXT NOT NULL,
        bZidong INTEGER NOT NULL DEFAULT 0 CHECK (bZidong IN (0, 1))))sql",
};

const char* const serverBackupRecordStatements[] = {
    R"sql(CREATE TABLE beifenjilu (
        BID bigint generated by default as identity PRIMARY KEY,
        bShijian text NOT NULL CHECK (bShijian ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$'),
        bDaxiao bigint NOT NULL CHECK (bDaxiao >= 0),
        bWeizhi text NOT NULL,
        bDiannao text NOT NULL,
        bZidong integer NOT NULL DEFAULT 0 CHECK (bZidong IN (0, 1))))sql",
};

// A number column refuses text that does not convert to a number. A CHECK cannot tell:
// this engine tests it before the column's affinity converts the text, so an AFTER trigger
// looks at the value as stored.
QStringList numberTriggers(const ShopTable& t)
{
    QStringList out;
    for (const QString& column : t.numbers) {
        const QString& table = t.name;
        for (const QString& event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE OF ") + column})
            out << QStringLiteral("CREATE TRIGGER %1_%2_%3 AFTER %4 ON %1 "
                                  "WHEN typeof(NEW.%2) NOT IN ('real', 'integer', 'null') "
                                  "BEGIN SELECT RAISE(ABORT, '%2 must be a number'); END")
                       .arg(table, column, event.left(6).toLower(), event);
    }
    return out;
}

// The server takes "Infinity" and "NaN" as numbers; a data file refuses them as text, and
// no figure in the books is either, so the server refuses them too.
QStringList serverNumberChecks(const ShopTable& t)
{
    QStringList out;
    for (const QString& column : t.numbers)
        out << QStringLiteral("alter table %1 add constraint %2_must_be_a_number "
                              "check (%2 not in ('Infinity', '-Infinity', 'NaN'))")
                   .arg(t.name, column);
    return out;
}

// In any other encoding the server counts a name's length in bytes, so the checks refuse
// a name of eight Chinese characters, and citext folds only what that encoding knows.
void refuseUnlessUtf8(const Database& db)
{
    const QString encoding = db.query(QStringLiteral("select current_setting('server_encoding')")).value(0, 0).toString();
    if (encoding == u"UTF8")
        return;
    throw DbError(QStringLiteral("数据库服务器 %1 上的数据库编码是 %2, 不是 UTF-8: 中文名称在其中不能正确保存和比较, "
                                 "本程序不使用它, 也没有做任何改动。请让服务器的管理员建一个 UTF-8 的数据库, 例如:\n"
                                 "createdb -E UTF8 --locale=C.UTF-8 -T template0 --owner kestrova kestrova")
                      .arg(db.name(), encoding));
}

void refuseNothing(const Database&)
{
}

template <size_t N> QStringList texts(const char* const (&statements)[N])
{
    QStringList out;
    for (const char* sql : statements)
        out << QString::fromUtf8(sql);
    return out;
}

// What each engine's schema is written in: the statements that make a new shop's tables,
// and the guards of a table's number columns.
struct SchemaText {
    void (*refuseUnfit)(const Database&); // a database the tables cannot be made in as they should
    QStringList create;
    QStringList (*numberGuards)(const ShopTable&);
};

// A data file's sales statistics over years read indexes that hold what they add up: the
// goods sold in goods-number order, the figures of each day in day order, so neither looks a
// sale up nor sorts a million of them. A server reads its table faster than such an index
// (grouping the numbers' text: caseBlindGroupKey) and is spared their cost at every sale;
// it drops instead the plain index on the sales' goods numbers, which the counter's
// (xNo, XID) serves as well: each index on a citext column costs every sale and every restore.
const char* const statisticsIndexes[] = {
    "CREATE INDEX IF NOT EXISTS xiaoshoujilu_goods_sold ON xiaoshoujilu (xNo, xshijian, xNum, xLirun, xName)",
    "CREATE INDEX IF NOT EXISTS xiaoshoujilu_day_figures ON xiaoshoujilu (xshijian, xNum, xXiaojia, xLirun)",
};
const char* const serverSalesIndexes[] = {
    "DROP INDEX IF EXISTS xiaoshoujilu_xNo",
};

SchemaText schemaText(Storage storage)
{
    switch (storage) {
    case Storage::DataFile:
        break;
    case Storage::Server:
        return {refuseUnlessUtf8,
                texts(serverSchemaStatements) + texts(serverCounterStatements) + QStringList{QString::fromUtf8(shopDetailsTable)}
                    + texts(serverStocktakingStatements) + texts(serverReturnStatements)
                    + texts(serverBackupRecordStatements),
                serverNumberChecks};
    }
    return {refuseNothing,
            texts(schemaStatements) + texts(counterStatements) + QStringList{QString::fromUtf8(shopDetailsTable)}
                + texts(statisticsIndexes) + texts(stocktakingStatements) + texts(returnStatements)
                + texts(backupRecordStatements),
            numberTriggers};
}

// One step from a version to the next: the statements of each engine. The tables the
// catalogue says it brought get their number guards after them.
struct Upgrade {
    QStringList dataFile;
    QStringList server;
};

QStringList upgradeText(const Upgrade& step, Storage storage)
{
    switch (storage) {
    case Storage::DataFile:
        break;
    case Storage::Server:
        return step.server;
    }
    return step.dataFile;
}

// What brings a shop of an older version up to date: upgrades()[v - 1] takes version v to
// v + 1. A new step goes at the end, with SchemaVersion one higher.
const std::vector<Upgrade>& upgrades()
{
    static const QString purchaseDays = QStringLiteral("CREATE INDEX IF NOT EXISTS jinhuojilu_jshijian ON jinhuojilu (jshijian)");
    static const std::vector<Upgrade> steps = {
        {{purchaseDays}, {purchaseDays}},
        {texts(counterStatements), texts(serverCounterStatements)},
        {{QString::fromUtf8(shopDetailsTable)}, {QString::fromUtf8(shopDetailsTable)}},
        {texts(statisticsIndexes), texts(serverSalesIndexes)},
        {texts(stocktakingStatements), texts(serverStocktakingStatements)},
        {texts(returnStatements), texts(serverReturnStatements)},
        {texts(backupRecordStatements), texts(serverBackupRecordStatements)},
    };
    return steps;
}

void addNumberGuards(Database& db, const SchemaText& text, const ShopTable& table)
{
    for (const QString& sql : text.numberGuards(table))
        db.exec(sql);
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
                      e);
    }
}

// Said at the start, not at the first booking, which the engine would refuse in English.
// The engine writes its journal beside the file, so the folder must take new files too.
void refuseUnwritable(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString advice = QStringLiteral("本程序要在那里记账, 现在什么都存不进去。请检查它的权限 (当前用户须能写入), "
                                          "或者它是否在只读的介质上 (光盘、写保护的 U 盘); 可以把整个店铺文件夹复制到可写的磁盘上再运行。");
    if (!MayWrite(path, false))
        throw FileError(QStringLiteral("数据文件 %1 不能写入。\n%2").arg(QDir::toNativeSeparators(path), advice));
    if (!MayWrite(folder, true))
        throw FileError(QStringLiteral("数据文件所在的文件夹 %1 不能写入 (记账时要在那里建立日志文件)。\n%2")
                            .arg(QDir::toNativeSeparators(folder), advice));
}

// where: "数据文件 <path>", or the server's data.
QString newerVersionMessage(const QString& where, int version)
{
    return QStringLiteral("%1 由较新版本的 Kestrova 写成 (数据结构版本 %2, 本程序只认识到 %3), "
                          "请使用新版程序打开。")
        .arg(where).arg(version).arg(SchemaVersion);
}

// A version this program can take up to today's: 1 (the first) to SchemaVersion. Anything
// else was not written by Kestrova (or not whole), and is refused before a thing is changed.
void refuseUnknownVersion(const QString& where, int version)
{
    if (version > SchemaVersion)
        throw DbError(newerVersionMessage(where, version));
    if (version < 1)
        throw DbError(QStringLiteral("%1: 数据结构版本是 %2, 这不是 Kestrova 写下的版本 (只有 1 到 %3); "
                                     "数据可能被改动过或已损坏, 本程序没有做任何改动。请用一份备份恢复, 或请管理员检查。")
                          .arg(where)
                          .arg(version)
                          .arg(SchemaVersion));
}

// Runs once, on the first opening by this program; all or nothing.
void upgrade(Database& db, int version)
{
    if (upgrades().size() != size_t(SchemaVersion - 1))
        throw ProgrammingError(QStringLiteral("%1 upgrade steps for schema version %2").arg(upgrades().size()).arg(SchemaVersion));
    const Storage storage = db.storage();
    const SchemaText text = schemaText(storage);
    Transaction tx(db);
    for (int v = version; v < SchemaVersion; ++v) {
        const Upgrade& step = upgrades()[size_t(v - 1)];
        for (const QString& sql : upgradeText(step, storage))
            db.exec(sql);
        for (const ShopTable& t : ShopTables())
            if (t.since == v + 1)
                addNumberGuards(db, text, t);
    }
    db.connection().setSchemaVersion(SchemaVersion);
    tx.commit();
}

bool holdsOurTables(Database& db)
{
    Connection& c = db.connection();
    return c.holdsTable(ShopTables().front().name) || c.schemaVersion() != 0;
}

// The shop's data in messages: "数据文件 <path>" or "数据库服务器 <server>".
QString placeOf(const Database& db)
{
    switch (db.storage()) {
    case Storage::DataFile:
        break;
    case Storage::Server:
        return QStringLiteral("数据库服务器 %1").arg(db.name());
    }
    return QStringLiteral("数据文件 %1").arg(db.name());
}

} // namespace

void CreateSchema(Database& db)
{
    const SchemaText text = schemaText(db.storage());
    text.refuseUnfit(db);
    if (holdsOurTables(db))
        throw DbError(QStringLiteral("%1 上已有本系统的数据表, 不会覆盖。").arg(placeOf(db)));
    std::optional<Transaction> tx; // schema changes are transactional on both engines: join the caller's
    if (!db.inTransaction())
        tx.emplace(db);
    for (const QString& sql : text.create)
        db.exec(sql);
    for (const ShopTable& t : ShopTables())
        addNumberGuards(db, text, t);
    db.connection().setSchemaVersion(SchemaVersion);
    if (tx)
        tx->commit();
}

namespace {

// What indexes rows, rather than holding them.
bool indexes(const QString& sql)
{
    return sql.startsWith(QStringLiteral("CREATE INDEX")) || sql.startsWith(QStringLiteral("CREATE UNIQUE INDEX"));
}

} // namespace

void CreateSchemaAround(Database& file, const std::function<void()>& fill)
{
    const SchemaText text = schemaText(Storage::DataFile);
    Transaction tx(file);
    for (const QString& sql : text.create)
        if (!indexes(sql))
            file.exec(sql);
    fill();
    for (const QString& sql : text.create)
        if (indexes(sql))
            file.exec(sql);
    for (const ShopTable& t : ShopTables())
        addNumberGuards(file, text, t);
    file.connection().setSchemaVersion(SchemaVersion);
    tx.commit();
}

void RegisterFunctions(DataFile& file)
{
    file.addTextFunction("numtext", numberAsText);
}

Database OpenDataFile(const QString& path, const QString& password)
{
    Database db = openKeyed(path, password);
    const int version = db.connection().schemaVersion();
    if (version == 0) // a new file's
        throw DbError(QStringLiteral("数据文件 %1 中没有本系统的数据表。").arg(path));
    refuseUnknownVersion(QStringLiteral("数据文件 ") + path, version);
    if (version < SchemaVersion)
        upgrade(db, version);
    RegisterFunctions(db.dataFile());
    return db;
}

Database OpenServer(const ServerAddress& address, const QString& password)
{
    Database db = Database::connect(address, password);
    refuseUnlessUtf8(db);
    if (!db.connection().holdsTable(QStringLiteral("kestrova_schema")))
        throw DbError(QStringLiteral("数据库服务器 %1 上没有本系统的数据表。请先用 kestrova-setup --server 建立。")
                          .arg(db.name()));
    const int version = db.connection().schemaVersion();
    refuseUnknownVersion(QStringLiteral("数据库服务器 %1 上的数据").arg(db.name()), version);
    if (version < SchemaVersion)
        upgrade(db, version);
    return db;
}

Database OpenShop(const Settings& settings, const QString& folder)
{
    if (settings.storage() == Storage::Server)
        return OpenServer(settings.server, settings.databasePassword);
    const QString path = QDir(folder).filePath(Settings::dataFileName());
    if (!QFileInfo::exists(path))
        throw FileError(QStringLiteral("找不到数据文件 %1").arg(QDir::toNativeSeparators(path)));
    refuseUnwritable(path);
    return OpenDataFile(path, settings.databasePassword);
}
