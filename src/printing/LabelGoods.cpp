/*
 * Reads one day's purchases, joined with the catalogue, as goods to label; a goods purchased twice
 * that day comes twice.
 */
#include "LabelGoods.h"

#include "Database.h"
#include "ResultSet.h"

std::vector<LabelGoods> PurchasedOnDay(const Database& db, QDate day)
{
    const ResultSet rs = db.query(QStringLiteral("select h.hNo, h.hName, h.hGuige, j.jNum from jinhuojilu j "
                                                 "join Huopin h on h.hNo = j.jNo where j.jshijian = ? order by j.JID"),
                                  {day});
    std::vector<LabelGoods> out;
    // Read by position, in the order of the select above; a day without purchases gives an empty
    // list.
    for (int r = 0; r < rs.recordCount(); ++r)
        out.push_back({rs.value(r, 0).toString(), rs.value(r, 1).toString(), rs.value(r, 2).toString(),
                       rs.value(r, 3).toDouble()});
    return out;
}
