/*
 * Lists the operators, verifies a sign-in and inserts new accounts. The login and switch-user
 * windows offer the names from OperatorNames and put the Session that CheckCredentials returns
 * into the shared context.
 */
#include "Operators.h"

#include "Database.h"
#include "Md5Hex.h"
#include "Text.h"

QStringList OperatorNames(const Database& db)
{
    const ResultSet rs = db.query(QStringLiteral("select caozuoyuan from admin order by ID"));
    QStringList names;
    for (int r = 0; r < rs.recordCount(); ++r)
        names << rs.text(r, QStringLiteral("caozuoyuan"));
    return names;
}

std::optional<Session> CheckCredentials(const Database& db, const QString& name, const QString& password)
{
    const ResultSet rs = db.query(QStringLiteral("select ID, caozuoyuan, mima, isguanli from admin where caozuoyuan = ?"),
                                  {name});
    // The emptiness test must come first, since the others read row 0. An unknown name, different
    // letter case and a wrong password all give the same empty result, so callers cannot tell them
    // apart.
    if (rs.isEmpty() || rs.value(0, QStringLiteral("caozuoyuan")).toString() != name
        || rs.value(0, QStringLiteral("mima")).toString() != Md5Hex(TrimBlanks(password)))
        return std::nullopt;
    return Session{name, rs.value(0, QStringLiteral("isguanli")).toBool(), rs.value(0, QStringLiteral("ID")).toLongLong()};
}

void AddOperator(Database& db, const QString& name, const QString& password, bool admin)
{
    db.exec(QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values (?, ?, ?)"),
            {name, Md5Hex(TrimBlanks(password)), admin});
}
