#pragma once

#include "Database.h"
#include "Dialogs.h"
#include "Launcher.h"
#include "Session.h"
#include "Settings.h"

#include <optional>

// The program-wide values every window works with. Tests build one with scripted dialogs.
struct AppContext {
    Settings settings;
    std::optional<Database> db; // the shared connection, open from start-up to the end
    Session session;
    Dialogs* dialogs = nullptr;
    Launcher* launcher = nullptr;

    const Database& database() const { return *db; }
};
