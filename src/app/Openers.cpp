#include "Openers.h"

#include "AppContext.h"

WindowOpeners ShopWindows(AppContext& ctx)
{
    (void)ctx;
    return {};
}
