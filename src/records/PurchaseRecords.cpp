#include "PurchaseRecords.h"

#include "Columns.h"

ResultSet AllPurchases(const Database& db)
{
    return db.query(QStringLiteral("select ") + PurchaseGridColumns + QStringLiteral(" from jinhuojilu order by JNo"));
}

ResultSet PurchasesOfDay(const Database& db, QDate day)
{
    // Stored dates are ISO days: the picked day matches by equality, never by containment.
    return db.query(QStringLiteral("select ") + PurchaseGridColumns +
                        QStringLiteral(" from jinhuojilu where jshijian = ? order by jNo"),
                    {day});
}

int DeletePurchase(Database& db, qint64 jid)
{
    return db.exec(QStringLiteral("delete from jinhuojilu where JID = ?"), {jid});
}
