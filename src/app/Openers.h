#pragma once

#include "frmmain.h"

struct AppContext;

// The windows the main menu opens, by entry name.
WindowOpeners ShopWindows(AppContext& ctx);
