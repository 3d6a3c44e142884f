#pragma once

#include <functional>

class QWidget;
class Dialogs;

// Runs one handler of a window. An engine failure shows the engine's text, any other
// failure its own text, in the "Kestrova" box; the window stays open and usable and the
// program goes on. True when the handler ran to its end.
bool Guarded(Dialogs& dialogs, QWidget* window, const std::function<void()>& handler);

// The same for a step of the program's start, before any window is open: its failure ends
// the program, so its box carries the exclamation icon of the other refusals.
bool GuardedStartup(Dialogs& dialogs, const std::function<void()>& step);
