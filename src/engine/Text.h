#pragma once

#include <QString>

// The text less leading and trailing blanks, where a blank is a space and nothing else:
// tabs, no-break and full-width spaces are part of what was typed (a password digested
// with them must keep its old digest).
QString TrimBlanks(const QString& text);
// The same, as a view into text: no copy is made.
QStringView TrimBlanks(QStringView text);
