#pragma once

#include <QString>
#include <QStringList>

// The names of the main menu's entries (their objectNames). Openers are keyed by these, so
// a window is tied to its entry by a name the compiler checks.
namespace MenuEntry {
inline const QString UserAdmin = QStringLiteral("glyh");
inline const QString PasswordChange = QStringLiteral("xgmm");
inline const QString SwitchUser = QStringLiteral("zx");
inline const QString Backup = QStringLiteral("sjbf");
inline const QString AutoBackup = QStringLiteral("zdbf");
inline const QString ShopDetails = QStringLiteral("dpxx");
inline const QString Quit = QStringLiteral("tccx");
inline const QString PurchaseReceipt = QStringLiteral("jhd");
inline const QString NewGoods = QStringLiteral("tjzl");
inline const QString GoodsQuery = QStringLiteral("hpcx");
inline const QString GoodsUpkeep = QStringLiteral("xgzl");
inline const QString ParameterLists = QStringLiteral("hpcs");
inline const QString GoodsLabels = QStringLiteral("dybq");
inline const QString GoodsImport = QStringLiteral("drhp");
inline const QString Sales = QStringLiteral("xsjs");
inline const QString SalesRecords = QStringLiteral("xsjl");
inline const QString StockView = QStringLiteral("ckkc");
inline const QString PurchaseRecords = QStringLiteral("jhjl");
inline const QString Statistics = QStringLiteral("yytj");
inline const QString Stocktaking = QStringLiteral("kcpd");
inline const QString StockAlerts = QStringLiteral("kcyj");
inline const QString Adjustments = QStringLiteral("tzjl");
inline const QString Checkout = QStringLiteral("syt");
inline const QString TicketQuery = QStringLiteral("xpcx");
inline const QString Returns = QStringLiteral("thhh");
inline const QString Calculator = QStringLiteral("jsq");
inline const QString Notepad = QStringLiteral("jsb");
inline const QString Maker = QStringLiteral("zuozhe");
inline const QString Version = QStringLiteral("xtbb");
} // namespace MenuEntry

// The entries enabled for administrators only: the six of the shop's first program, the
// automatic backups, the shop's details, the stocktaking and the goods import.
inline const QStringList AdminEntries = {MenuEntry::UserAdmin,      MenuEntry::PasswordChange, MenuEntry::Backup,
                                         MenuEntry::AutoBackup,     MenuEntry::NewGoods,       MenuEntry::GoodsUpkeep,
                                         MenuEntry::ParameterLists, MenuEntry::ShopDetails,    MenuEntry::Stocktaking,
                                         MenuEntry::GoodsImport};
