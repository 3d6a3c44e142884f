#pragma once

#include "Dialogs.h"

#include <QString>
#include <initializer_list>

class QWidget;

// One check of a window's entries: the refusal shown when it fails, and the box that gets
// the focus then (none for a check on the window as a whole), emptied first where the
// window wants it typed again.
struct EntryCheck {
    bool passes;
    QString refusal;
    QWidget* box = nullptr;
    QString title = InfoTitle;
    bool emptiesBox = false;
};

// Runs the checks in order and reports the first failure alone, as a notice, with the
// focus put into its box. True when every check passes.
bool PassesChecks(Dialogs& dialogs, QWidget* window, std::initializer_list<EntryCheck> checks);
