#pragma once

#include "frmmain.h"

struct AppContext;

// The windows the main menu opens, by entry name.
WindowOpeners ShopWindows(AppContext& ctx);

// What the main window's status line says of the shop beside the operator: the goods low
// on stock.
StatusNote ShopStatusNote(AppContext& ctx);
