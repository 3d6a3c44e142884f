#pragma once

#include "Database.h"
#include "Dialogs.h"
#include "Launcher.h"
#include "Session.h"
#include "Settings.h"

#include <functional>
#include <optional>

// Ends the running program: every event loop returns, the modal ones and then the main one.
void EndProgram();

// The program-wide values every window works with. Tests build one with scripted dialogs.
struct AppContext {
    QString folder; // where config.dll and the settings file live
    Settings settings;
    std::optional<Database> db; // the shared connection, open from start-up to the end
    Session session;
    Dialogs* dialogs = nullptr;
    Launcher* launcher = nullptr;
    // How a window ends the whole program (switch user's cancel); tests record the call instead.
    std::function<void()> endProgram = EndProgram;

    // The shared connection; throws DbError while it is closed (during a restore).
    Database& database();
    const Database& database() const;

    QString dataFilePath() const;
    QString settingsFilePath() const;

    // Reads the settings and opens config.dll in folder; throws SettingsError or DbError.
    void openDataFolder();
    // Closes the shared connection, so that the data file can be replaced, and opens it
    // again with the same settings.
    void closeDatabase();
    void reopenDatabase();
};
