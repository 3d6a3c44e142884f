#include "Openers.h"

#include "AppContext.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"
#include "frmxiugai.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::GoodsMaintenance, [&ctx](QWidget* parent) { OpenGoodsMaintenance(ctx, parent); }},
    };
}
