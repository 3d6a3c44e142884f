#pragma once

#include "Connection.h"
#include "Database.h"
#include "Storage.h"

#include <QString>

// Takes a shop of today's schema back to version 5, as the program left its shops before
// the stocktaking tables came: those tables and their triggers gone, the version lowered.
inline void TakeBackBeforeStocktaking(Database& db)
{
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
