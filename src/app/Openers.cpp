#include "Openers.h"

#include "AppContext.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"
#include "frmjhjl.h"
#include "frmxsjl.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::SalesRecords, [&ctx](QWidget* parent) { OpenSalesRecords(ctx, parent); }},
        {MenuEntry::PurchaseRecords, [&ctx](QWidget* parent) { OpenPurchaseRecords(ctx, parent); }},
    };
}
