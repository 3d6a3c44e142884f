#pragma once

class Database;

// Copies every row of the shop's copied tables (Catalogue.h) from one database into the same,
// empty tables of another, on either engine, keys as they are. Runs inside the caller's
// transactions.
void CopyShopRows(const Database& from, Database& to);

// Replaces every row of the shop's tables in to with those of from; new rows' keys follow
// on from the highest one copied. Runs inside the caller's transaction, which makes it all
// or nothing.
void ReplaceShopRows(Database& to, const Database& from);
