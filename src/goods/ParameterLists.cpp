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
    return QStringLiteral("pinpai");
}

} // namespace

QStringList ParameterValues(const Database& db, ParameterList list)
{
    const QString name = tableOf(list);
    const ResultSet rs = db.query(QStringLiteral("select %1 from %1 order by ID").arg(name));
    QStringList values;
    for (int r = 0; r < rs.recordCount(); ++r)
        values << rs.text(r, name);
    return values;
}
