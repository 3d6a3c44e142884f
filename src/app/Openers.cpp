/*
 * Ties the main menu's entries to the functions that open their windows. ShopWindows builds a
 * table of callbacks; nothing opens until the menu calls one with the parent window to use.
 * Windows that lead on to another step, such as a receipt after a sale, are handed that step as a
 * further callback, so these links are made here. The callbacks hold ctx by reference, so it must
 * outlive the table and the status note.
 */
#include "Openers.h"

#include "AppContext.h"
#include "AutoBackups.h"
#include "frmzidongbeifen.h"
#include "frmcanshu.h"
#include "frmbeifen.h"
#include "frmchahuo.h"
#include "frmeditmima.h"
#include "frmjinhuo.h"
#include "frmuser.h"
#include "frmzx.h"
#include "frmxiugai.h"
#include "frmyanzheng.h"
#include "frmchakanku.h"
#include "frmxiaoshou.h"
#include "frmjhjl.h"
#include "frmxsjl.h"
#include "frmtongji.h"
#include "frmdaoru.h"
#include "frmpandian.h"
#include "frmtzjl.h"
#include "frmyujing.h"
#include "frmshouyin.h"
#include "frmxiaopiao.h"
#include "CounterReceipts.h"
#include "frmtuihuo.h"
#include "frmbiaoqian.h"
#include "frmdianpu.h"

namespace {

// Works on the program's own AutoBackups when there is one, so that the window and the running
// backups share one object.
void openAutoBackup(AppContext& ctx, AutoBackups* autoBackups, QWidget* parent)
{
    if (autoBackups) {
        OpenAutoBackup(ctx, *autoBackups, parent);
        return;
    }
    // A local, destroyed as soon as OpenAutoBackup returns; the window must be done with it by
    // then.
    AutoBackups own(ctx, {});
    OpenAutoBackup(ctx, own, parent);
}

} // namespace

WindowOpeners ShopWindows(AppContext& ctx, AutoBackups* autoBackups)
{
    // The autoBackups pointer is copied into its callback and not owned: it may be null, but
    // otherwise must live as long as the table.
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::UserAdmin, [&ctx](QWidget* parent) { OpenUserAdmin(ctx, parent); }},
        {MenuEntry::PasswordChange, [&ctx](QWidget* parent) { OpenPasswordChange(ctx, parent); }},
        {MenuEntry::SwitchUser, [&ctx](QWidget* parent) { OpenSwitchUser(ctx, parent); }},
        {MenuEntry::GoodsUpkeep, [&ctx](QWidget* parent) { OpenGoodsUpkeep(ctx, parent); }},
        {MenuEntry::ParameterLists, [&ctx](QWidget* parent) { OpenParameterLists(ctx, parent); }},
        {MenuEntry::NewGoods,
         [&ctx](QWidget* parent) {
             // The new goods window gets a way to open the purchase receipt; it supplies the
             // widget to open it over, which need not be the menu's parent.
             OpenNewGoods(ctx, parent, [&ctx](QWidget* over) { OpenPurchaseReceipt(ctx, over); });
         }},
        {MenuEntry::Backup, [&ctx](QWidget* parent) { OpenBackup(ctx, parent); }},
        {MenuEntry::AutoBackup, [&ctx, autoBackups](QWidget* parent) { openAutoBackup(ctx, autoBackups, parent); }},
        {MenuEntry::Sales, [&ctx](QWidget* parent) { OpenSalesCalculation(ctx, parent); }},
        {MenuEntry::StockView, [&ctx](QWidget* parent) { OpenStockView(ctx, parent); }},
        {MenuEntry::SalesRecords, [&ctx](QWidget* parent) { OpenSalesRecords(ctx, parent); }},
        {MenuEntry::PurchaseRecords, [&ctx](QWidget* parent) { OpenPurchaseRecords(ctx, parent); }},
        {MenuEntry::Statistics, [&ctx](QWidget* parent) { OpenStatistics(ctx, parent); }},
        {MenuEntry::Stocktaking, [&ctx](QWidget* parent) { OpenStocktaking(ctx, parent); }},
        {MenuEntry::StockAlerts, [&ctx](QWidget* parent) { OpenStockAlerts(ctx, parent); }},
        {MenuEntry::Adjustments, [&ctx](QWidget* parent) { OpenAdjustmentRecords(ctx, parent); }},
        {MenuEntry::GoodsImport, [&ctx](QWidget* parent) { OpenGoodsImport(ctx, parent); }},
        {MenuEntry::Checkout,
         [&ctx](QWidget* parent) {
             // Checkout calls this with the ticket it booked. The ticket comes by reference and is
             // passed straight on, not kept.
             OpenCheckout(ctx, parent, [&ctx](const BookedTicket& t, QWidget* w) { HandOnTicket(ctx, t, w); });
         }},
        {MenuEntry::TicketQuery,
         [&ctx](QWidget* parent) {
             // Here just the ticket's id arrives, so the receipt has to be put together from the
             // shop's data. Mind the order: the widget goes before the id in the print call.
             OpenTicketQuery(ctx, parent, [&ctx](qint64 id, QWidget* w) { PrintTicketReceipt(ctx, w, id, true); });
         }},
        {MenuEntry::Returns,
         [&ctx](QWidget* parent) {
             // The counterpart for returns, with its own record type and its own hand-on function.
             OpenReturns(ctx, parent, [&ctx](const BookedReturn& r, QWidget* w) { HandOnReturn(ctx, r, w); });
         }},
        {MenuEntry::ShopDetails, [&ctx](QWidget* parent) { OpenShopDetails(ctx, parent); }},
        {MenuEntry::GoodsLabels, [&ctx](QWidget* parent) { OpenGoodsLabels(ctx, parent); }},
    };
}

StatusNote ShopStatusNote(AppContext& ctx)
{
    // LowStockNote runs when the note is asked for, not when it is set up, so the status line can
    // follow the stock.
    return [&ctx] { return LowStockNote(ctx); };
}
