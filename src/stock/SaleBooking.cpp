#include "SaleBooking.h"

#include "Database.h"
#include "NumberFormat.h"

std::optional<SaleFigures> WorkOutSale(double stock, double costPrice, double salePrice, double quantity)
{
    if (quantity > stock)
        return std::nullopt;
    return SaleFigures{stock - quantity, (salePrice - costPrice) * quantity, (stock - quantity) * costPrice};
}

BookingOutcome BookSale(Database& db, const SaleEntry& entry, SaleFigures* stored)
{
    return BookOnGoods(db, entry.goodsNo, [&](const ResultSet& goods) {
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
        db.exec(QStringLiteral("update Huopin set hNum = ?, jiecun = ? where ID = ?"),
                {StoredNumber(figures->stockLeft), StoredNumber(figures->stockValue),
                 goods.value(0, QStringLiteral("ID"))});
        if (stored)
            *stored = *figures;
        return BookingOutcome::Booked;
    });
}
