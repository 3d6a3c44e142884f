#pragma once

#include <QString>
#include <array>

// One goods search and sort choice: the caption shown and the Huopin column behind it.
struct SortOption {
    QString caption;
    QString column;
};

// The six choices, in list order, so a drop-down's selected index is a row here.
inline const std::array<SortOption, 6> SortOptions = {{
    {QStringLiteral("按货品编号"), QStringLiteral("hNo")},
    {QStringLiteral("按货品类别"), QStringLiteral("hLeibie")},
    {QStringLiteral("按货品品牌"), QStringLiteral("hPinpai")},
    {QStringLiteral("按货品名称"), QStringLiteral("hName")},
    {QStringLiteral("按货品规格"), QStringLiteral("hGuige")},
    {QStringLiteral("按入库价"), QStringLiteral("hRukujia")},
}};
