#pragma once

#include <QStringList>

class Database;

// The three lists that classify goods, each a table of one text column.
enum class ParameterList { Category, Unit, Brand };

// The list's values in the table's order.
QStringList ParameterValues(const Database& db, ParameterList list);
