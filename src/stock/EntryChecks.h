#pragma once

#include <QString>
#include <initializer_list>

class QWidget;
class Dialogs;

// One check of a booking window's entries: the refusal shown when it fails, and the box
// that gets the focus then (none for a check on the window as a whole).
struct EntryCheck {
    bool passes;
    QString refusal;
    QWidget* box = nullptr;
};

// Runs the checks in order and reports the first failure alone, as a notice, with the
// focus put into its box. True when every check passes.
bool PassesChecks(Dialogs& dialogs, QWidget* window, std::initializer_list<EntryCheck> checks);
