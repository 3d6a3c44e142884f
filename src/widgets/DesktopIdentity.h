#pragma once

// Ties the running program to its menu entry: the desktop file's name (the app id on
// Wayland, the desktop-file hint on X11) and the program's icon on every window.
void ShowAsShopProgram();
