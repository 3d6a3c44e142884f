#include "Startup.h"

#include "AppContext.h"
#include "Guard.h"

StartupOutcome OpenDatabase(AppContext& ctx, const StartupSteps& steps)
{
    const bool opened = Guarded(*ctx.dialogs, nullptr, [&] {
        ctx.openDataFolder();
        if (steps.fillSortOptions)
            steps.fillSortOptions();
    });
    if (!opened)
        return StartupOutcome::Failed;
    return steps.signIn(ctx) ? StartupOutcome::SignedIn : StartupOutcome::LoginLeft;
}
