#pragma once

#include "Session.h"

#include <QStringList>
#include <optional>

class Database;

// The operator accounts (table admin).

// Every operator's name, in the table's order.
QStringList OperatorNames(const Database& db);

// The operator signed in by name and password: the name must match exactly (the lookup
// ignores letter case) and the stored digest must be that of the password less blanks.
std::optional<Session> CheckCredentials(const Database& db, const QString& name, const QString& password);

// Adds an operator, storing the digest of the password less blanks. Throws DbError when
// the data file refuses the row (a name that exists, an empty or too long name).
void AddOperator(Database& db, const QString& name, const QString& password, bool admin);
