#pragma once

#include "Connection.h"
#include "Database.h"
#include "Storage.h"

#include <QString>

// Takes a shop of today's schema back to version 7, as the program left its shops before
// the table of their backups came.
inline void TakeBackBeforeBackupRecords(Database& db)
{
    db.exec(QStringLiteral("DROP TABLE beifenjilu"));
    db.connection().setSchemaVersion(7);
}

// Takes a shop of today's schema back to version 6, as the program left its shops before
// the return tables came: those tables and the sales table's trigger for them gone (and
// what came after them).
inline void TakeBackBeforeReturns(Database& db)
{
    TakeBackBeforeBackupRecords(db);
    if (db.storage() == Storage::Server) {
        db.exec(QStringLiteral("drop table tuihuohang, tuihuo cascade"));
    } else {
        db.exec(QStringLiteral("DROP TRIGGER xiaoshoujilu_delete_unlinks_returns"));
        db.exec(QStringLiteral("DROP TABLE tuihuohang"));
        db.exec(QStringLiteral("DROP TABLE tuihuo"));
    }
    db.connection().setSchemaVersion(6);
}

// Takes a shop of today's schema back to version 5, as the program left its shops before
// the stocktaking tables came: those tables and their triggers gone (and what came after
// them), the version lowered.
inline void TakeBackBeforeStocktaking(Database& db)
{
    TakeBackBeforeReturns(db);
    const QString tables = QStringLiteral("pandian, pandianhang, kucuntiaozheng, zuidikucun, pandiansuo");
    if (db.storage() == Storage::Server) {
        db.exec(QStringLiteral("drop table %1 cascade").arg(tables));
        db.exec(QStringLiteral("drop function zuidikucun_follow() cascade"));
    } else {
        for (const char* trigger : {"Huopin_zuidi_insert", "Huopin_zuidi_update", "Huopin_zuidi_delete"})
            db.exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(trigger)));
        for (const QString& table : tables.split(QStringLiteral(", ")))
            db.exec(QStringLiteral("DROP TABLE ") + table);
    }
    db.connection().setSchemaVersion(5);
}
