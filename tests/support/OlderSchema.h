#pragma once

#include "Database.h"

#include <QString>

// Takes a shop of today's schema back to version 3, as the program left its shops before
// the stocktaking tables came: those tables and their triggers gone, the version lowered.
inline void TakeBackBeforeStocktaking(Database& db)
{
    const QString tables = QStringLiteral("pandian, pandianhang, kucuntiaozheng, zuidikucun, pandiansuo");
    if (db.isServer()) {
        db.exec(QStringLiteral("drop table %1 cascade").arg(tables));
        db.exec(QStringLiteral("drop function zuidikucun_follow() cascade"));
        db.exec(QStringLiteral("update kestrova_schema set version = 4"));
        return;
    }
    for (const char* trigger : {"Huopin_zuidi_insert", "Huopin_zuidi_update", "Huopin_zuidi_delete"})
        db.exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(trigger)));
    for (const QString& table : tables.split(QStringLiteral(", ")))
        db.exec(QStringLiteral("DROP TABLE ") + table);
    db.exec(QStringLiteral("PRAGMA user_version = 4"));
}
