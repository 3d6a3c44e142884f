#pragma once

#include <QString>

// A way back in for a shop whose administrators cannot sign in any more: the setup tool adds
// an administrator to the installation in folder, opened with its own settings file.

// Throws SetupRefusal when name is no administrator's name, folder holds no installation or
// name is taken already (letter case aside, as sign-in looks names up); also SettingsError
// for an unreadable settings file and DbError for a data file that does not open.
void RefuseExistingOperator(const QString& folder, const QString& name);

// Adds name (less blanks) as an administrator with the digest of password; gives the stored
// name. Runs the checks of the first administrator and RefuseExistingOperator first.
QString AddAdministrator(const QString& folder, const QString& name, const QString& password);
