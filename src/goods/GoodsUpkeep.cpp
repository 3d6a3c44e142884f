/*
 * Reads, checks and overwrites a single goods row. The row is found by ID, so its number may
 * itself be edited.
 */
#include "GoodsUpkeep.h"

#include "Columns.h"
#include "Database.h"
#include "NumberFormat.h"

ResultSet GoodsGridRow(const Database& db, qint64 id)
{
    return db.query(QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin where ID = ?"), {id});
}

bool NumberTakenByOther(const Database& db, const QString& number, qint64 id)
{
    // Leaving out the row's own ID lets goods be saved with an unchanged number.
    return !db.query(QStringLiteral("select ID from Huopin where hNo = ? and ID <> ? limit 1"), {number, id}).isEmpty();
}

SaveOutcome SaveGoodsDetails(Database& db, qint64 id, const GoodsDetails& d)
{
    // The values follow the order of the question marks, with id last for the where clause. A
    // count of 0 gives Gone.
    const int changed =
        db.exec(QStringLiteral("update Huopin set hNo = ?, hLeibie = ?, hName = ?, hGuige = ?, hDanwei = ?, "
                               "hPinpai = ?, hNum = ?, hRukujia = ?, hBak = ? where ID = ?"),
                {d.number, d.category, d.name, d.spec, d.unit, d.brand, EngineNumberText(d.quantity),
                 EngineNumberText(d.price), d.remark, id});
    return changed ? SaveOutcome::Saved : SaveOutcome::Gone;
}
