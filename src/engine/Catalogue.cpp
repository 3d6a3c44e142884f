#include "Catalogue.h"

namespace {

QStringList split(const char* names)
{
    return QString::fromLatin1(names).split(u',');
}

} // namespace

const std::vector<ShopTable>& ShopTables()
{
    static const std::vector<ShopTable> tables = {
        {QStringLiteral("admin"), QStringLiteral("ID"), split("ID,caozuoyuan,mima,isguanli"), {}},
        {QStringLiteral("leibie"), QStringLiteral("ID"), split("ID,leibie"), {}},
        {QStringLiteral("danwei"), QStringLiteral("ID"), split("ID,danwei"), {}},
        {QStringLiteral("pinpai"), QStringLiteral("ID"), split("ID,pinpai"), {}},
        {QStringLiteral("Huopin"), QStringLiteral("ID"), split("ID,hNo,hLeibie,hName,hGuige,hDanwei,hPinpai,hNum,hRukujia,hBak,jiecun"),
         split("hNum,hRukujia,jiecun")},
        {QStringLiteral("xiaoshoujilu"), QStringLiteral("XID"),
         split("XID,xshijian,xNo,xName,xLeibie,xNum,xDanwei,xRukujia,xXiaojia,xLirun"),
         split("xNum,xRukujia,xXiaojia,xLirun")},
        {QStringLiteral("jinhuojilu"), QStringLiteral("JID"), split("JID,jshijian,jNo,jren,jRukujia,jNum,jBak"),
         split("jRukujia,jNum")},
        // The counter's: a retail price by goods number, the tickets, their lines (pointing to
        // a ticket and to the sales row they booked), and the row a ticket's booking locks.
        {QStringLiteral("lingshoujia"), QStringLiteral("lNo"), split("lNo,lJia"), split("lJia"), 3, false},
        {QStringLiteral("xiaopiao"), QStringLiteral("PID"),
         split("PID,pNo,pshijian,pShike,pXuhao,pCaozuoyuan,pFukuan,pHeji,pZhekou,pYingshou,pShishou,pZhaoling"),
         split("pHeji,pZhekou,pYingshou,pShishou,pZhaoling"), 3},
        {QStringLiteral("xiaopiaohang"), QStringLiteral("PHID"),
         split("PHID,phPID,phXID,phNo,phName,phGuige,phDanjia,phNum,phZhekou,phJine"),
         split("phDanjia,phNum,phZhekou,phJine"), 3},
        {QStringLiteral("xiaopiaohao"), QStringLiteral("ID"), split("ID,zuihou"), {}, 3, false, false},
        // The shop's own details for its receipts and labels: one row.
        {QStringLiteral("dianpuxinxi"), QStringLiteral("ID"), split("ID,dMingcheng,dDizhi,dDianhua,dYejiao"), {}, 4, false},
        // Stocktaking: the counts, their lines, the adjustment records a booked count leaves,
        // the minimum stock by goods number, and the row that starting and booking lock. Only
        // the figures an operator types are guarded; a booking writes the others from them.
        {QStringLiteral("pandian"), QStringLiteral("PID"),
         split("PID,pRiqi,pShike,pFanwei,pCaozuoyuan,pTiaozheng,pZhuangtai,pJzRiqi,pJzShijian,pJizhangren,pYuanyin"), {}, 6},
        {QStringLiteral("pandianhang"), QStringLiteral("PHID"), split("PHID,PID,phNo,phYingyou,phShipan"), split("phShipan"), 6},
        {QStringLiteral("kucuntiaozheng"), QStringLiteral("TID"),
         split("TID,tPID,tRiqi,tShijian,tNo,tName,tYingyou,tShipan,tBiandong,tQian,tHou,tChayi,tRukujia,tCaozuoyuan,tYuanyin"), {},
         6},
        {QStringLiteral("zuidikucun"), QStringLiteral("zNo"), split("zNo,zZuidi,zDi"), split("zZuidi"), 6, false},
        {QStringLiteral("pandiansuo"), QStringLiteral("ID"), split("ID"), {}, 6, false, false},
        // The counter's returns and their lines, each line pointing to the sale it gives back
        // and to the negative sales row that books it.
        {QStringLiteral("tuihuo"), QStringLiteral("TID"),
         split("TID,tNo,tRiqi,tShike,tXuhao,tCaozuoyuan,tFukuan,tYingtui,tHuanPID,tChae"), split("tYingtui,tChae"), 7},
        {QStringLiteral("tuihuohang"), QStringLiteral("THID"),
         split("THID,thTID,thYuanXID,thXID,thPHID,thNo,thNum,thJine,thJinqian"), split("thNum,thJine"), 7},
        // The shop's backups that succeeded. A record of what was done where, not the shop's
        // data: a server's stays through a restore, and a backup carries none.
        {QStringLiteral("beifenjilu"), QStringLiteral("BID"), split("BID,bShijian,bDaxiao,bWeizhi,bDiannao,bZidong"), {}, 8,
         true, false},
    };
    return tables;
}
