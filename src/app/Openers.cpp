#include "Openers.h"

#include "AppContext.h"
#include "frmbeifen.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::Backup, [&ctx](QWidget* parent) { OpenBackup(ctx, parent); }},
    };
}
