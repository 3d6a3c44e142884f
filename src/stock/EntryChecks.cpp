/*
 * Stops at the first failed check, though callers evaluate all the conditions beforehand, so an
 * earlier check cannot shield a later expression.
 */
#include "EntryChecks.h"

#include "Dialogs.h"

#include <QWidget>

bool PassesChecks(Dialogs& dialogs, QWidget* window, std::initializer_list<EntryCheck> checks)
{
    for (const EntryCheck& check : checks) {
        if (check.passes)
            continue;
        Notice(dialogs, window, check.refusal);
        if (check.box)
            check.box->setFocus();
        return false;
    }
    return true;
}
