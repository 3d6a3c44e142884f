#pragma once

#include "Database.h"

#include <QString>
#include <functional>

// The throwaway server the server benchmarks run against (scripts/test-server.sh): its
// folder from KESTROVA_TEST_SERVER, the role's password kept there, the address of one of
// its databases.
QString BenchServerFolder();
QString BenchServerPassword();
ServerAddress BenchServerAddress(const QString& database);

// The seconds work takes.
double SecondsOf(const std::function<void()>& work);
