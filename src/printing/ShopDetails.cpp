#include "ShopDetails.h"

#include "Database.h"
#include "ResultSet.h"
#include "Transaction.h"

#include <optional>

ShopDetails ReadShopDetails(const Database& db)
{
    const ResultSet rs =
        db.query(QStringLiteral("select dMingcheng, dDizhi, dDianhua, dYejiao from dianpuxinxi where ID = 1"));
    if (rs.recordCount() == 0)
        return {};
    return {rs.value(0, 0).toString(), rs.value(0, 1).toString(), rs.value(0, 2).toString(), rs.value(0, 3).toString()};
}

void SaveShopDetails(Database& db, const ShopDetails& d)
{
    const Params values = {d.name, d.address, d.telephone, d.footer};
    std::optional<Transaction> tx; // or the caller's, as the demo shop is made in one
    if (!db.inTransaction())
        tx.emplace(db);
    // The engine of the data file has no upsert; the one row is there after the first save.
    if (db.exec(QStringLiteral("update dianpuxinxi set dMingcheng = ?, dDizhi = ?, dDianhua = ?, dYejiao = ? "
                               "where ID = 1"),
                values)
        == 0)
        db.exec(QStringLiteral("insert into dianpuxinxi (ID, dMingcheng, dDizhi, dDianhua, dYejiao) "
                               "values (1, ?, ?, ?, ?)"),
                values);
    if (tx)
        tx->commit();
}
