#pragma once

#include "Database.h"
#include "ResultSet.h"

#include <QDate>

// The purchase history with the grid's aliases (PurchaseGridColumns), by goods number.
Query AllPurchases(const Database& db);

// The purchases booked on day, by goods number.
Query PurchasesOfDay(const Database& db, QDate day);

// Removes one purchase record by its number; the stock it added stays. Gives the number
// of rows removed.
int DeletePurchase(Database& db, qint64 jid);
