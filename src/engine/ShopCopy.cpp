#include "ShopCopy.h"

#include "Catalogue.h"
#include "Connection.h"
#include "Database.h"

#include <memory>

namespace {

QString selectAll(const ShopTable& t)
{
    return QStringLiteral("select %1 from %2 order by %3").arg(t.columns.join(u','), t.name, t.key);
}

// Every row through the engines' bulk paths: a server's COPY, a data file's one prepared
// insert; a million sales go in seconds where a statement per few hundred rows took a minute.
void copyTable(const Database& from, Database& to, const ShopTable& t)
{
    const std::unique_ptr<RowWriter> writer = to.connection().writeRows(t.name, t.columns);
    from.connection().readAll(selectAll(t), [&](RowValues row) { writer->add(row); });
    writer->finish();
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
    const QStringList remake = to.connection().setIndexesAside(names);
    for (const ShopTable& t : ShopTables()) {
        if (!t.copied)
            continue;
        copyTable(from, to, t);
        if (t.numbered)
            to.connection().resetIdentity(t.name, t.key);
    }
    for (const QString& index : remake)
        to.exec(index);
}
