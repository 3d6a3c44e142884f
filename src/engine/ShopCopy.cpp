#include "ShopCopy.h"

#include "Catalogue.h"
#include "Connection.h"
#include "Database.h"

#include <algorithm>

namespace {

// Rows go several to a statement: one statement each would make a large copy wait on the
// link (a server) or on preparing it again (a data file). More than some hundred rows a
// statement gains nothing.
constexpr int mostRowsPerInsert = 500;

int rowsPerInsert(const Database& to, const ShopTable& t)
{
    return std::min(mostRowsPerInsert, to.connection().mostParameters() / int(t.columns.size()));
}

QString selectAll(const ShopTable& t)
{
    return QStringLiteral("select %1 from %2 order by %3").arg(t.columns.join(u','), t.name, t.key);
}

QString insertRows(const ShopTable& t, int rows)
{
    QStringList marks(t.columns.size(), QStringLiteral("?"));
    const QString one = u'(' + marks.join(u',') + u')';
    QStringList all(rows, one);
    return QStringLiteral("insert into %1 (%2) values %3").arg(t.name, t.columns.join(u','), all.join(u','));
}

void copyTable(const Database& from, Database& to, const ShopTable& t)
{
    const int most = rowsPerInsert(to, t);
    const QString full = insertRows(t, most);
    Params batch;
    int rows = 0;
    const auto flush = [&] {
        if (rows > 0)
            to.exec(rows == most ? full : insertRows(t, rows), batch);
        batch.clear();
        rows = 0;
    };
    from.forEachRow(selectAll(t), {}, [](const QStringList&) {}, [&](RowValues r) {
        for (const RowValue& v : r)
            batch << v.toVariant();
        if (++rows == most)
            flush();
        return true;
    });
    flush();
}

} // namespace

void CopyShopRows(const Database& from, Database& to)
{
    for (const ShopTable& t : ShopTables())
        if (t.copied)
            copyTable(from, to, t);
}

void ReplaceShopRows(Database& to, const Database& from)
{
    QStringList names;
    for (const ShopTable& t : ShopTables())
        if (t.copied)
            names << t.name;
    to.connection().clearTables(names);
    for (const ShopTable& t : ShopTables()) {
        if (!t.copied)
            continue;
        copyTable(from, to, t);
        if (t.numbered)
            to.connection().resetIdentity(t.name, t.key);
    }
}
