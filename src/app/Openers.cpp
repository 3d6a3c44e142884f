#include "Openers.h"

#include "AppContext.h"
#include "frmcanshu.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"
#include "frmyanzheng.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {MenuEntry::GoodsQuery, [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {MenuEntry::PurchaseReceipt, [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
        {MenuEntry::ParameterLists, [&ctx](QWidget* parent) { OpenParameterLists(ctx, parent); }},
        {MenuEntry::NewGoods,
         [&ctx](QWidget* parent) {
             OpenNewGoods(ctx, parent, [&ctx](QWidget* over) { OpenPurchaseReceipt(ctx, over); });
         }},
    };
}
