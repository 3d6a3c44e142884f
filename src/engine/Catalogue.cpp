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
    };
    return tables;
}
