#pragma once

#include <QStringList>

class Database;

// The three lists that classify goods, each a table of one text column.
enum class ParameterList { Category, Unit, Brand };

// The list's values in the table's order.
QStringList ParameterValues(const Database& db, ParameterList list);

// True when the list holds value; letter case is ignored as the lists' equality does.
bool HasParameterValue(const Database& db, ParameterList list, const QString& value);

// Adds value (trimmed and checked by the caller) with only the value column given. The
// table refuses an empty, over-long or repeated value with a DbError.
void AddParameterValue(Database& db, ParameterList list, const QString& value);

// Removes every row holding value; goods that carry it keep it.
void DeleteParameterValue(Database& db, ParameterList list, const QString& value);
