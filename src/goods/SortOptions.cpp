/*
 * Pairs six sort captions with Huopin columns. Row order matters, because a drop-down's selected
 * index is used to look up the column.
 */
#include "SortOptions.h"

std::array<SortOption, 6> SortOptions;

void FillSortOptions()
{
    SortOptions = {{
        {QStringLiteral("按货品编号"), QStringLiteral("hNo")},
        {QStringLiteral("按货品类别"), QStringLiteral("hLeibie")},
        {QStringLiteral("按货品品牌"), QStringLiteral("hPinpai")},
        {QStringLiteral("按货品名称"), QStringLiteral("hName")},
        {QStringLiteral("按货品规格"), QStringLiteral("hGuige")},
        {QStringLiteral("按入库价"), QStringLiteral("hRukujia")},
    }};
}
