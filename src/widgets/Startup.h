#pragma once

#include <QString>
#include <functional>

struct AppContext;

struct StartupSteps {
    // Shows the login window modally; true once an operator has signed in.
    std::function<bool(AppContext&)> signIn;
};

enum class StartupOutcome { SignedIn, Failed, LoginLeft };

// The whole start-up: reads the settings in ctx.folder, opens the shared connection and
// runs the login. On any failure shows the system's or engine's text in the "Kestrova"
// box and answers Failed; a login ended without signing in answers LoginLeft. A folder
// holding the data file without its key, or the key without its data file, is refused
// before anything is opened, with what to do next.
StartupOutcome RunStartup(AppContext& ctx, const StartupSteps& steps);
