#include "GoodsUpkeep.h"

#include "Columns.h"
#include "Database.h"

namespace {

// The boxes accept a D exponent ("1D3") as the entry boxes do; the engine converts only
// E forms to numbers.
QString engineNumberText(QString text)
{
    text.replace(u'D', u'E');
    text.replace(u'd', u'e');
    return text;
}

} // namespace

ResultSet GoodsGridRow(const Database& db, qint64 id)
{
    return db.query(QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin where ID = ?"), {id});
}

bool NumberTakenByOther(const Database& db, const QString& number, qint64 id)
{
    return !db.query(QStringLiteral("select ID from Huopin where hNo = ? and ID <> ? limit 1"), {number, id}).isEmpty();
}

SaveOutcome SaveGoodsDetails(Database& db, qint64 id, const GoodsDetails& d)
{
    const int changed =
        db.exec(QStringLiteral("update Huopin set hNo = ?, hLeibie = ?, hName = ?, hGuige = ?, hDanwei = ?, "
                               "hPinpai = ?, hNum = ?, hRukujia = ?, hBak = ? where ID = ?"),
                {d.number, d.category, d.name, d.spec, d.unit, d.brand, engineNumberText(d.quantity),
                 engineNumberText(d.price), d.remark, id});
    return changed ? SaveOutcome::Saved : SaveOutcome::Gone;
}
