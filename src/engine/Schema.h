#pragma once

#include "Database.h"

#include <QString>

// The data file's schema version (PRAGMA user_version).
constexpr int SchemaVersion = 2; // 2: purchases indexed by day

// Writes the seven tables into a new, empty data file.
void CreateSchema(Database& db);

// Opens an existing data file, checks that it holds this program's tables, and registers
// the SQL functions the statements use.
Database OpenDataFile(const QString& path, const QString& password);

// SQL: numtext(x) writes a number in the NumberText form, so that a containment search on
// a price matches what the grid shows (12 finds 12, 112 and 12.5).
void RegisterFunctions(Database& db);
