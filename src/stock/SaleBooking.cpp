#include "SaleBooking.h"

#include "Database.h"
#include "NumberFormat.h"

std::optional<SaleFigures> WorkOutSale(double stock, double costPrice, double salePrice, double quantity)
{
    if (quantity > stock)
        return std::nullopt;
    return SaleFigures{stock - quantity, (salePrice - costPrice) * quantity, (stock - quantity) * costPrice};
}

BookingOutcome WriteSale(Database& db, const SaleEntry& entry, const ResultSet& goods, SaleFigures* stored,
                         qint64* salesRow)
{
    const std::optional<SaleFigures> figures
        = WorkOutSale(goods.value(0, QStringLiteral("hNum")).toDouble(), LeadingNumber(entry.costPrice),
                      LeadingNumber(entry.salePrice), LeadingNumber(entry.quantity));
    if (!figures)
        return BookingOutcome::OverStock;
    db.exec(QStringLiteral("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                           "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {EngineNumberText(entry.quantity), entry.date, entry.goodsNo, entry.name, entry.category,
             EngineNumberText(entry.costPrice), EngineNumberText(entry.salePrice), entry.unit,
             StoredNumber(figures->profit)});
    if (salesRow)
        *salesRow = db.lastInsertId();
    db.exec(QStringLiteral("update Huopin set hNum = ?, jiecun = ? where ID = ?"),
            {StoredNumber(figures->stockLeft), StoredNumber(figures->stockValue), goods.value(0, QStringLiteral("ID"))});
    if (stored)
        *stored = *figures;
    return BookingOutcome::Booked;
}

BookingOutcome BookSale(Database& db, const SaleEntry& entry, SaleFigures* stored)
{
    return BookOnGoods(db, entry.goodsNo, [&](const ResultSet& goods) { return WriteSale(db, entry, goods, stored); });
}
