/*
 * Builds the statements that list, find and delete goods. Values are bound to question marks, but
 * a column name cannot be bound, so the list queries pass theirs through checkedColumn before
 * joining it into the text. They hand back a Query from prepare, while the lookup by number gives
 * its records directly.
 */
#include "GoodsQueries.h"

#include "Columns.h"
#include "Database.h"
#include "Failure.h"
#include "SortOptions.h"

#include <algorithm>

namespace {

// Gives back its own argument, so the reference lasts only as long as the caller's string.
const QString& checkedColumn(const QString& column)
{
    const bool known = std::any_of(SortOptions.begin(), SortOptions.end(),
                                   [&](const SortOption& option) { return option.column == column; });
    if (!known || column.isEmpty())
        throw ProgrammingError(QStringLiteral("not a goods column: %1").arg(column));
    return column;
}

QString selectGoods()
{
    return QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin");
}

// What a containment search compares: the price as its shown text, other columns as stored.
QString searchedText(const QString& column)
{
    return column == u"hRukujia" ? QStringLiteral("numtext(hRukujia)") : column;
}

} // namespace

ResultSet GoodsByNumber(const Database& db, const QString& number)
{
    return db.query(QStringLiteral("select * from Huopin where hNo = ?"), {number});
}

int DeleteGoods(Database& db, qint64 id)
{
    return db.exec(QStringLiteral("delete from Huopin where ID = ?"), {id});
}

Query EmptyGoods(const Database& db)
{
    return db.prepare(selectGoods() + QStringLiteral(" where hNo=''"));
}

Query AllGoods(const Database& db, const QString& orderColumn)
{
    return db.prepare(selectGoods() + QStringLiteral(" order by ") + checkedColumn(orderColumn));
}

Query SearchGoods(const Database& db, const QString& column, const QString& text, const QString& orderColumn)
{
    // Searching hRukujia for "12" in hNo order gives "where numtext(hRukujia) like '%' || ? || '%'
    // order by hNo". Sorting uses the stored column, so a price sorts by its stored value and not
    // by its text.
    return db.prepare(selectGoods() + QStringLiteral(" where ") + searchedText(checkedColumn(column))
                        + QStringLiteral(" like '%' || ? || '%' order by ") + checkedColumn(orderColumn),
                    {text});
}
