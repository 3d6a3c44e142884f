/*
 * Opens the data folder, fills the sort options if that step is set, and then runs the sign-in; a
 * DbError or SettingsError from the first two steps is shown and ends in Failed.
 */
#include "Startup.h"

#include "AppContext.h"
#include "DbError.h"

StartupOutcome OpenDatabase(AppContext& ctx, const StartupSteps& steps)
{
    try {
        ctx.openDataFolder();
        if (steps.fillSortOptions)
            steps.fillSortOptions();
    } catch (const DbError& e) {
        ShowFailure(*ctx.dialogs, nullptr, e.text());
        return StartupOutcome::Failed;
    } catch (const SettingsError& e) {
        ShowFailure(*ctx.dialogs, nullptr, e.text());
        return StartupOutcome::Failed;
    }
    // Outside the try, so an exception from the sign-in reaches the caller. This step must be set,
    // unlike fillSortOptions.
    return steps.signIn(ctx) ? StartupOutcome::SignedIn : StartupOutcome::LoginLeft;
}
