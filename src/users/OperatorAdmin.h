#pragma once

#include "ResultSet.h"

#include <QString>
#include <optional>

class Database;

// Keeping the operator accounts (table admin): passwords, the user list, renames, deletes.
// Names are found by equality, which ignores letter case as the table does.

// The row whose password a change replaces: the first of that name in ID order.
struct PasswordRow {
    qint64 id = 0;
    QString digest;
};
std::optional<PasswordRow> PasswordRowOf(const Database& db, const QString& name);

// Stores the digest of password less blanks into the row.
void StorePassword(Database& db, qint64 id, const QString& password);

// One row per operator in table order: name, a masked password, the rights in words.
ResultSet OperatorList(const Database& db);

bool OperatorExists(const Database& db, const QString& name);

// The key of the operator of that name; none when there is none.
std::optional<qint64> OperatorKey(const Database& db, const QString& name);

// True when an operator other than current already has the name.
bool NameTakenByOther(const Database& db, const QString& name, const QString& current);

// Renames the operator current and sets the flag; the password stays.
void UpdateOperator(Database& db, const QString& current, const QString& name, bool admin);

void DeleteOperator(Database& db, const QString& name);
