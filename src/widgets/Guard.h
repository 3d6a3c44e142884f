#pragma once

#include <functional>

class QWidget;
class Dialogs;

// Runs one handler of a window. An engine failure shows the engine's text, any other
// failure its own text, in the "Kestrova" box; the window stays open and usable and the
// program goes on. True when the handler ran to its end.
bool Guarded(Dialogs& dialogs, QWidget* window, const std::function<void()>& handler);
