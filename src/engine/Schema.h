#pragma once

#include "Database.h"
#include "Settings.h"

#include <QString>
#include <functional>

class DataFile;

// The data file's schema version (PRAGMA user_version).
constexpr int SchemaVersion = 8; // 2: purchases indexed by day; 3: the counter's retail prices and
                                 // tickets; 4: the shop's details; 5: the sales statistics' indexes;
                                 // 6: stocktaking and minimum stock; 7: the counter's returns;
                                 // 8: the shop's backups
constexpr int StatisticsIndexesSince = 5;

// Writes the shop's tables into a new, empty data file, or into an empty database on a
// server (refused when it holds our tables already).
void CreateSchema(Database& db);

// A new data file's schema made around a copy of rows, in one transaction: the tables,
// then fill (which writes their rows), then their indexes and number guards, which build
// far faster over rows already in place than row by row. The guards do not check the rows
// fill wrote: a copy from typed columns (a server's) holds nothing they would refuse.
void CreateSchemaAround(Database& file, const std::function<void()>& fill);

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
