#pragma once

#include <QString>
#include <functional>

struct AppContext;

struct StartupSteps {
    std::function<void()> fillSortOptions;
    // Shows the login window modally; true once an operator has signed in.
    std::function<bool(AppContext&)> signIn;
};

// Reads the settings in folder, opens the shared connection, fills the sort options and
// runs the login. On any failure shows the system's or engine's text in the "Kestrova"
// box and returns false, as it does when the login ends without a sign-in.
bool OpenDatabase(AppContext& ctx, const QString& folder, const StartupSteps& steps);
