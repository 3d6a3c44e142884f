#pragma once

#include <QString>
#include <functional>

struct AppContext;

struct StartupSteps {
    std::function<void()> fillSortOptions;
    // Shows the login window modally; true once an operator has signed in.
    std::function<bool(AppContext&)> signIn;
};

enum class StartupOutcome { SignedIn, Failed, LoginLeft };

// Reads the settings in ctx.folder, opens the shared connection, fills the sort options and
// runs the login. On any failure shows the system's or engine's text in the "Kestrova"
// box and answers Failed; a login ended without signing in answers LoginLeft.
StartupOutcome OpenDatabase(AppContext& ctx, const StartupSteps& steps);
