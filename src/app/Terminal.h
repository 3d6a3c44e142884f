#pragma once

#include <QString>

// Reads one line from standard input; with hidden, the terminal does not echo it.
QString ReadLine(bool hidden);
