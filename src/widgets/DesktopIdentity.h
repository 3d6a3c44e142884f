#pragma once

// Ties the running program to its menu entry: the desktop file's name (the app id on
// Wayland) and the program's icon on every window, from the first turn of the event loop on.
void ShowAsShopProgram();
