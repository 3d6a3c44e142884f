#pragma once

#include <QString>

// Fixed select lists. The grid lists carry the Chinese aliases that become grid headers,
// and each starts with the row key, which the windows read back from column 0.
inline const QString GoodsColumnsWithValue =
    QStringLiteral("hNo,hLeibie,hName,hGuige,hDanwei,hPinpai,hNum,hRukujia,hBak,jiecun");
inline const QString GoodsGridColumns = QStringLiteral(
    "ID as HID,hLeibie as 货品类别,hNo as 货品编号,hName as 货品名称 ,hGuige as 货品规格,hDanwei as 货品单位,"
    "hPinpai as 货品品牌,hNum as 货品数量,hRukujia as 入库价格,hBak as 备注");
inline const QString StockGridColumns =
    QStringLiteral("ID as KID,hNo as 货品编号,hNum as 货品数量,hRukujia as 进货价,jiecun as 结存金额");
inline const QString SalesGridColumns = QStringLiteral(
    "XID as ID,xshijian as 时间,xNo as 货品编号,xName as 货品名称 ,xleibie as 货品类别,xNum as 销售数量,"
    "xDanwei as 货品单位,xRukujia as 货品进价,xXiaojia as 实际销价,xlirun as 所得利润");
inline const QString PurchaseGridColumns = QStringLiteral(
    "JID as JID,jshijian as 进货时间,jNo as 进货编号,jren as 进货人,jRukujia as 进货价,jNum as 进货数量,jBak as 进货备注");
