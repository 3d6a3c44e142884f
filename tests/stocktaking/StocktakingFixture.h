#pragma once

#include "GridReaders.h"
#include "ResultGrid.h"
#include "TestShop.h"

#include <QString>

// The goods the stocktaking windows are tried on: stock and cost price worked by hand.
inline void AddCountedGoods(TestShop& shop)
{
    shop.addGoods(QStringLiteral("NZ001"), 10, 12.5, QStringLiteral("衬衫"));
    shop.addGoods(QStringLiteral("NZ002"), 5, 20, QStringLiteral("夹克"));
    shop.addGoods(QStringLiteral("NZ003"), 4, 3, QStringLiteral("袜子"));
    shop.db().exec(QStringLiteral("update Huopin set hLeibie = '童装', hPinpai = '小熊' where hNo = 'NZ003'"));
}

// The column under the header named so; -1 when none is.
inline int ColumnOf(const ResultGrid& grid, const QString& header)
{
    for (int c = 0; c < grid.columns(); ++c)
        if (grid.cellText(0, c) == header)
            return c;
    return -1;
}

// The cell under header in the first row of that goods; empty when either is missing.
inline QString CellOf(const ResultGrid& grid, const QString& goodsNo, const QString& header)
{
    const int row = GridRowOf(grid, ColumnOf(grid, QStringLiteral("货品编号")), goodsNo);
    const int column = ColumnOf(grid, header);
    return row > 0 && column >= 0 ? grid.cellText(row, column) : QString();
}
