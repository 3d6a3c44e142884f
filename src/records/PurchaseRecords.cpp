#include "PurchaseRecords.h"

#include "Columns.h"

Query AllPurchases(const Database& db)
{
    return db.prepare(QStringLiteral("select ") + PurchaseGridColumns + QStringLiteral(" from jinhuojilu order by JNo"));
}

Query PurchasesOfDay(const Database& db, QDate day)
{
    // Stored dates are ISO days: the picked day matches by equality, never by containment.
    return db.prepare(QStringLiteral("select ") + PurchaseGridColumns +
                        QStringLiteral(" from jinhuojilu where jshijian = ? order by jNo"),
                    {day});
}

int DeletePurchase(Database& db, qint64 jid)
{
    return db.exec(QStringLiteral("delete from jinhuojilu where JID = ?"), {jid});
}
