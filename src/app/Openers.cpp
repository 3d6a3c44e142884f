#include "Openers.h"

#include "AppContext.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"
#include "frmchakanku.h"
#include "frmxiaoshou.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::Sales, [&ctx](QWidget* parent) { OpenSalesCalculation(ctx, parent); }},
        {MenuEntry::StockView, [&ctx](QWidget* parent) { OpenStockView(ctx, parent); }},
    };
}
