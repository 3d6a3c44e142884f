#pragma once

// Inside the SQLCipher driver only: its failures, each said for what it means.

#include "DbError.h"

struct sqlite3;

// The engine's failure rc on db (null when there is no connection yet) as a DbError.
[[noreturn]] void ThrowEngineError(sqlite3* db, int rc);
