#include "StockQueries.h"

#include "Columns.h"
#include "Database.h"
#include "SortOptions.h"

namespace {

// The text as a LIKE pattern that matches only itself, for "escape '\'".
QString literalPattern(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'%', QStringLiteral("\\%"));
    text.replace(u'_', QStringLiteral("\\_"));
    return text;
}

const QString containsParameter = QStringLiteral(" like '%' || ? || '%' escape '\\'");

QString selectStock()
{
    return QStringLiteral("select ") + StockGridColumns + QStringLiteral(" from Huopin");
}

// What a containment search compares: the price as its shown text, other columns as stored.
QString searchedText(const QString& column)
{
    return column == u"hRukujia" ? QStringLiteral("numtext(hRukujia)") : column;
}

} // namespace

ResultSet AllStock(const Database& db)
{
    return db.query(selectStock() + QStringLiteral(" order by hNo"));
}

ResultSet EmptyStock(const Database& db)
{
    return db.query(selectStock() + QStringLiteral(" where hNo=''"));
}

ResultSet SearchStock(const Database& db, const QString& text)
{
    return db.query(selectStock() + QStringLiteral(" where hNo") + containsParameter + QStringLiteral(" order by hNo"),
                    {literalPattern(text)});
}

ResultSet GoodsById(const Database& db, qint64 id)
{
    return db.query(QStringLiteral("select * from Huopin where ID = ?"), {id});
}

ResultSet SearchGoodsLiterally(const Database& db, int option, const QString& text)
{
    // The column comes from the fixed option table, never from the operator.
    const QString& column = SortOptions.at(size_t(option)).column;
    return db.query(QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin where ")
                        + searchedText(column) + containsParameter + QStringLiteral(" order by ") + column,
                    {literalPattern(text)});
}
