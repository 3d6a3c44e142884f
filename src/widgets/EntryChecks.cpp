/*
 * Walks the checks in the given order and stops at the first failure. The passes values are
 * computed before the call, so a later condition must be valid to evaluate even when an earlier
 * one fails.
 */
#include "EntryChecks.h"

#include <QLineEdit>

bool PassesChecks(Dialogs& dialogs, QWidget* window, std::initializer_list<EntryCheck> checks)
{
    for (const EntryCheck& check : checks) {
        if (check.passes)
            continue;
        Notice(dialogs, window, check.refusal, check.title);
        // Only a line edit is emptied; another kind of box just gets the focus.
        if (auto* line = qobject_cast<QLineEdit*>(check.box); line && check.emptiesBox)
            line->clear();
        if (check.box)
            check.box->setFocus();
        return false;
    }
    return true;
}
