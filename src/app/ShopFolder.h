#pragma once

#include <QString>

// The one rule for where a shop's files live (config.dll, the settings file, backups offered,
// the data a restore replaced), shared by the program and the setup tool.

// Names the running program after the shop's program, whatever its file is called, so that
// the program and its setup tool find the same user data folder.
void NameShopProgram();

// programFolder when it holds the settings file (a portable installation); else the user's
// data folder (QStandardPaths::AppDataLocation, e.g. ~/.local/share/Kestrova).
QString ShopFolder(const QString& programFolder);

// Makes folder when it is missing, readable by its owner alone; throws SettingsError naming
// the folder when it cannot be made or is no folder.
void MakeShopFolder(const QString& folder);

// ShopFolder, made when missing; throws as MakeShopFolder does. Throws SettingsError when
// programFolder holds a shop's data or backups without its settings file (the shop's key).
QString PrepareShopFolder(const QString& programFolder);
