#include "Startup.h"

#include "AppContext.h"
#include "Guard.h"

StartupOutcome RunStartup(AppContext& ctx, const StartupSteps& steps)
{
    if (!GuardedStartup(*ctx.dialogs, [&] { ctx.openDataFolder(); }))
        return StartupOutcome::Failed;
    return steps.signIn(ctx) ? StartupOutcome::SignedIn : StartupOutcome::LoginLeft;
}
