#pragma once

#include <QByteArray>
#include <vector>

struct sqlite3;

// Throws DbError with the engine's text unless rc is expected.
void check(sqlite3* db, int rc, int expected);

// The floor every list benchmark is held against: the engine alone preparing sql, binding
// params as texts, stepping to the end and reading every column of every row in its own
// type. Gives the number of rows.
long long StepEverything(sqlite3* db, const QByteArray& sql, const std::vector<QByteArray>& params = {});
