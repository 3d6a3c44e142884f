#pragma once

#include "frmmain.h"

class AutoBackups;
struct AppContext;

// The windows the main menu opens, by entry name. The automatic backup window works with
// the program's automatic backups; without them (a test) with its own for as long as it is open.
WindowOpeners ShopWindows(AppContext& ctx, AutoBackups* autoBackups = nullptr);

// What the main window's status line says of the shop beside the operator: the goods low
// on stock.
StatusNote ShopStatusNote(AppContext& ctx);
