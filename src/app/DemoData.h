#pragma once

#include <QString>

class Database;

// A small clothing shop to look at: lists, a dozen goods, purchases, sales over the last
// weeks, and the plain operator "xiaoli" who signs in with operatorPassword.
void AddDemoShop(Database& db, const QString& operatorPassword);
