/*
 * Holds the SQL behind the password change and user administration windows, with every value bound
 * as a parameter. Except for StorePassword, which writes by ID, the single-operator statements
 * select by name, so a caller must pass the name as currently stored.
 */
#include "OperatorAdmin.h"

#include "Database.h"
#include "Md5Hex.h"
#include "Text.h"

std::optional<PasswordRow> PasswordRowOf(const Database& db, const QString& name)
{
    const ResultSet rs = db.query(
        QStringLiteral("select ID, caozuoyuan, mima from admin where caozuoyuan = ? order by ID limit 1"), {name});
    if (rs.isEmpty())
        return std::nullopt;
    return PasswordRow{rs.value(0, QStringLiteral("ID")).toLongLong(), rs.value(0, QStringLiteral("mima")).toString()};
}

void StorePassword(Database& db, qint64 id, const QString& password)
{
    // Blanks are trimmed before hashing, just as CheckCredentials does at sign-in; trimming in
    // only one place would lock out passwords typed with outer blanks.
    db.exec(QStringLiteral("update admin set mima = ? where ID = ?"), {Md5Hex(TrimBlanks(password)), id});
}

// frmuser reads these columns by position, the name from 0 and the rights from 2, and compares the
// rights with its own copy of the administrator word.
ResultSet OperatorList(const Database& db)
{
    // Only a stored true reads as an administrator.
    return db.query(QStringLiteral("select caozuoyuan as 用户名, '******' as 密码, "
                                   "case when isguanli = ? then '管理员' else '操作员' end as 权限 "
                                   "from admin order by ID"),
                    {true});
}

bool OperatorExists(const Database& db, const QString& name)
{
    return !db.query(QStringLiteral("select * from admin where caozuoyuan = ?"), {name}).isEmpty();
}

std::optional<qint64> OperatorKey(const Database& db, const QString& name)
{
    const ResultSet rs = db.query(QStringLiteral("select ID from admin where caozuoyuan = ?"), {name});
    if (rs.isEmpty())
        return std::nullopt;
    return rs.value(0, 0).toLongLong();
}

// Leaving out the row of current lets an operator keep the name or change only its letter case:
// "Anna" may become "ANNA".
bool NameTakenByOther(const Database& db, const QString& name, const QString& current)
{
    return !db.query(QStringLiteral("select ID from admin where caozuoyuan = ? and caozuoyuan <> ?"), {name, current})
                .isEmpty();
}

void UpdateOperator(Database& db, const QString& current, const QString& name, bool admin)
{
    db.exec(QStringLiteral("update admin set caozuoyuan = ?, isguanli = ? where caozuoyuan = ?"), {name, admin, current});
}

void DeleteOperator(Database& db, const QString& name)
{
    db.exec(QStringLiteral("delete from admin where caozuoyuan = ?"), {name});
}
