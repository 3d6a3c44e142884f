/*
 * Builds the stock list's queries on one shared select, so that the full, empty and searched lists
 * have the same columns.
 */
#include "StockQueries.h"

#include "Columns.h"
#include "Database.h"

namespace {

QString selectStock()
{
    return QStringLiteral("select ") + StockGridColumns + QStringLiteral(" from Huopin");
}

} // namespace

Query AllStock(const Database& db)
{
    return db.prepare(selectStock() + QStringLiteral(" order by hNo"));
}

ResultSet EmptyStock(const Database& db)
{
    return db.query(selectStock() + QStringLiteral(" where hNo=''"));
}

ResultSet SearchStock(const Database& db, const QString& text)
{
    // The wildcards are joined on in SQL around the bound text: 12 finds A120 as well as 12.
    return db.query(selectStock() + QStringLiteral(" where hNo like '%' || ? || '%' order by hNo"), {text});
}

ResultSet GoodsById(const Database& db, qint64 id)
{
    return db.query(QStringLiteral("select * from Huopin where ID = ?"), {id});
}
