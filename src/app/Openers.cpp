#include "Openers.h"

#include "AppContext.h"
#include "frmchahuo.h"
#include "frmjinhuo.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    return {
        {QStringLiteral("hpcx"), [&ctx](QWidget* parent) { OpenGoodsQuery(ctx, parent); }},
        {QStringLiteral("jhd"), [&ctx](QWidget* parent) { OpenPurchaseReceipt(ctx, parent); }},
    };
}
