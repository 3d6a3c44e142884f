#pragma once

#include "Failure.h"
#include "Database.h"

#include <QString>
#include <functional>

// The setup tool refusing what it was given: a name, a password, a folder to install in.
class SetupRefusal : public Failure {
public:
    using Failure::Failure;
};

// Called with a step's name after each step of CreateInstallation, so that a test can stop
// there the way a killed setup would.
using InstallHook = std::function<void(const char* step)>;

// Makes a new installation in folder: config.dll with the schema, a fresh random database
// password in the settings file (owner-only), and the first administrator. With demo, also
// a small shop's categories, goods, purchases, sales and a plain operator "xiaoli" with the
// same password. Settings already in the folder's settings file are kept.
//
// All or nothing: both files are made under temporary names, the settings file is renamed
// into place first and config.dll last, so a setup killed at any point leaves either the
// folder as it was (plus a settings file whose new key belongs to the unfinished data file
// alone) or a complete installation; a second run after a kill works.
// Refuses as RefuseExistingInstallation does. Throws SetupRefusal for a bad name or password,
// DbError, FileError or SettingsError.
void CreateInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, bool demo,
                        const InstallHook& hook = {});

// Makes a new installation on a server: the tables in the empty database that server names,
// the first administrator (and with demo the demo shop) in the same transaction, then a
// settings file in folder naming the server, with the role's password. Refuses as
// RefuseExistingInstallation does, and a database that holds our tables already.
void CreateServerInstallation(const QString& folder, const ServerAddress& server, const QString& rolePassword,
                              const QString& adminName, const QString& adminPassword, bool demo);

// Throws SetupRefusal when folder already holds a config.dll, and SettingsError when its
// settings file holds the key of some data file (or cannot be read, so might): that key
// is the only way into that file and its backups, so it is never overwritten.
void RefuseExistingInstallation(const QString& folder);

// The checks on an administrator's name, and on the name and password together; empty text
// when they are fine.
QString AdministratorNameProblem(const QString& name);
QString AdministratorProblem(const QString& name, const QString& password);

// True when folder holds what a setup killed after placing its settings file leaves: no
// data file, and a settings file whose key opens only the unfinished data file beside it.
// Such a folder holds no shop yet; a new setup may replace that key.
bool IsKilledSetup(const QString& folder);
