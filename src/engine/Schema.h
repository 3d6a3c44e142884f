#pragma once

#include "Database.h"
#include "Settings.h"

#include <QString>

class DataFile;

// The data file's schema version (PRAGMA user_version).
constexpr int SchemaVersion = 5; // 2: purchases indexed by day; 3: the counter's retail prices and
                                 // tickets; 4: the shop's details; 5: the counter's returns

// Writes the shop's tables into a new, empty data file, or into an empty database on a
// server (refused when it holds our tables already).
void CreateSchema(Database& db);

// Opens an existing data file, checks that it holds this program's tables, and registers
// the SQL functions the statements use.
Database OpenDataFile(const QString& path, const QString& password);

// SQL: numtext(x) writes a number in the NumberText form, so that a containment search on
// a price matches what the grid shows (12 finds 12, 112 and 12.5).
void RegisterFunctions(DataFile& file);

// Connects to the shop's database on a server and checks it as OpenDataFile checks a file.
Database OpenServer(const ServerAddress& address, const QString& password);

// Opens the shop the settings name: its server, or the data file in folder.
Database OpenShop(const Settings& settings, const QString& folder);
