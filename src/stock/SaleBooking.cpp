#include "SaleBooking.h"

#include "Database.h"
#include "NumberFormat.h"

BookingOutcome BookSale(Database& db, const SaleEntry& entry)
{
    return BookOnGoods(db, entry.goodsNo, [&](const ResultSet& goods) {
        db.exec(QStringLiteral("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                               "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {EngineNumberText(entry.quantity), entry.date, entry.goodsNo, entry.name, entry.category,
                 EngineNumberText(entry.costPrice), EngineNumberText(entry.salePrice), entry.unit,
                 StoredNumber(entry.profit)});
        db.exec(QStringLiteral("update Huopin set hNum = ?, jiecun = ? where ID = ?"),
                {StoredNumber(entry.stockLeft), StoredNumber(entry.stockValue), goods.value(0, QStringLiteral("ID"))});
    });
}
