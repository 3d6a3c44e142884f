/*
 * Works out what a sale leaves in stock, earns and is worth, and writes the result as a sales row
 * and a changed goods row. BookSale opens the booking and hands the goods row to WriteSale, which
 * calculates before it writes. The two writing steps can also be called singly inside a
 * transaction of the caller's.
 */
#include "SaleBooking.h"

#include "Database.h"
#include "NumberFormat.h"

SaleFigures SaleFiguresOf(double stock, double costPrice, double salePrice, double quantity)
{
    // Stock 10, cost 3, price 5 and quantity 4 leave 6 pieces, a profit of 8 and a value of 18.
    return SaleFigures{stock - quantity, (salePrice - costPrice) * quantity, (stock - quantity) * costPrice};
}

std::optional<SaleFigures> WorkOutSale(double stock, double costPrice, double salePrice, double quantity)
{
    if (quantity > stock)
        return std::nullopt;
    return SaleFiguresOf(stock, costPrice, salePrice, quantity);
}

qint64 AppendSale(Database& db, const SaleEntry& entry, double profit)
{
    db.exec(QStringLiteral("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                           "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {EngineNumberText(entry.quantity), entry.date, entry.goodsNo, entry.name, entry.category,
             EngineNumberText(entry.costPrice), EngineNumberText(entry.salePrice), entry.unit, StoredNumber(profit)});
    // Must directly follow the insert, before another one on this connection.
    return db.lastInsertId();
}

void SetGoodsStock(Database& db, const ResultSet& goods, const SaleFigures& figures)
{
    db.exec(QStringLiteral("update Huopin set hNum = ?, jiecun = ? where ID = ?"),
            {StoredNumber(figures.stockLeft), StoredNumber(figures.stockValue), goods.value(0, QStringLiteral("ID"))});
}

BookingOutcome WriteSale(Database& db, const SaleEntry& entry, const ResultSet& goods, SaleFigures* stored,
                         qint64* salesRow)
{
    const std::optional<SaleFigures> figures
        = WorkOutSale(goods.value(0, QStringLiteral("hNum")).toDouble(), LeadingNumber(entry.costPrice),
                      LeadingNumber(entry.salePrice), LeadingNumber(entry.quantity));
    if (!figures)
        return BookingOutcome::OverStock;
    const qint64 row = AppendSale(db, entry, figures->profit);
    // Set before the transaction commits, so the key counts only once the booking has returned
    // Booked.
    if (salesRow)
        *salesRow = row;
    SetGoodsStock(db, goods, *figures);
    if (stored)
        *stored = *figures;
    return BookingOutcome::Booked;
}

BookingOutcome BookSale(Database& db, const SaleEntry& entry, SaleFigures* stored)
{
    return BookOnGoods(db, entry.goodsNo, [&](const ResultSet& goods) { return WriteSale(db, entry, goods, stored); });
}
