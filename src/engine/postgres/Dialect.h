#pragma once

// Inside the PostgreSQL driver: the statements the program writes as the server reads them.

#include <QString>

// The statement as the server reads it: "?" parameters numbered "$1", "$2" …; "x like y"
// as the data file's like() means it (x's text, letter case ignored, "%" and "_" the only
// special characters: no escape character); aliases keep their letter case. Quoted text
// is left alone.
QString ServerStatementText(const QString& sql);

// The same, reading the rows it gives locked for the transaction.
QString LockingStatementText(const QString& sql);
