#include "NewGoods.h"

#include "Columns.h"
#include "Database.h"
#include "NumberFormat.h"

bool GoodsNumberTaken(const Database& db, const QString& number)
{
    return !db.query(QStringLiteral("select ") + GoodsColumnsWithValue + QStringLiteral(" from Huopin where hNo = ?"),
                     {number})
                .isEmpty();
}

qint64 AddNewGoods(Database& db, const NewGoodsEntry& entry)
{
    // Bound as numbers, read by the same rule as the purchase receipt's boxes (so "1D3" is
    // 1000); the stock value is the product of exactly what the row then holds.
    const double price = LeadingNumber(entry.price);
    const double quantity = LeadingNumber(entry.quantity);
    db.exec(QStringLiteral("insert into Huopin (hNo, hName, hGuige, hRukujia, hLeibie, hDanwei, hNum, hPinpai, "
                           "jiecun, hBak) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {entry.number, entry.name, entry.spec, price, entry.category, entry.unit, quantity, entry.brand,
             price * quantity, entry.remark.isEmpty() ? PendingRemark : entry.remark});
    return db.lastInsertId();
}
