#pragma once

#include <QString>

// Makes a new installation in folder: config.dll with the schema, a fresh random database
// password in the settings file (owner-only), and the first administrator. With demo, also
// a small shop's categories, goods, purchases, sales and a plain operator "xiaoli" with the
// same password. Refuses to touch an existing config.dll. Throws DbError or SettingsError.
void CreateInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, bool demo);

// Throws DbError when folder already holds a config.dll, which is never overwritten.
void RefuseExistingDataFile(const QString& folder);

// The checks on the first administrator's name and password; empty text when both are fine.
QString AdministratorProblem(const QString& name, const QString& password);
