/*
 * Reads and changes the category, unit and brand lists through one set of functions. tableOf turns
 * the enum into a name that serves as both table and column, and that name is put into the
 * statement text, while the operator's value is bound.
 */
#include "ParameterLists.h"

#include "Database.h"

namespace {

// Table and column share the name; fixed texts, never from outside.
QString tableOf(ParameterList list)
{
    switch (list) {
    case ParameterList::Category:
        return QStringLiteral("leibie");
    case ParameterList::Unit:
        return QStringLiteral("danwei");
    case ParameterList::Brand:
        break;
    }
    // Brand leaves the switch to arrive here, so the function returns a name on every path.
    return QStringLiteral("pinpai");
}

} // namespace

QStringList ParameterValues(const Database& db, ParameterList list)
{
    const QString name = tableOf(list);
    // arg replaces both %1 marks: for Unit the statement is "select danwei from danwei order by
    // ID".
    const ResultSet rs = db.query(QStringLiteral("select %1 from %1 order by ID").arg(name));
    QStringList values;
    for (int r = 0; r < rs.recordCount(); ++r)
        values << rs.text(r, name);
    return values;
}

bool HasParameterValue(const Database& db, ParameterList list, const QString& value)
{
    const QString name = tableOf(list);
    return !db.query(QStringLiteral("select %1 from %1 where %1 = ?").arg(name), {value}).isEmpty();
}

void AddParameterValue(Database& db, ParameterList list, const QString& value)
{
    db.exec(QStringLiteral("insert into %1 (%1) values (?)").arg(tableOf(list)), {value});
}

void DeleteParameterValue(Database& db, ParameterList list, const QString& value)
{
    db.exec(QStringLiteral("delete from %1 where %1 = ?").arg(tableOf(list)), {value});
}
