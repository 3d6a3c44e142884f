#pragma once

// Where a shop's data lives; each value has a driver folder of its own in the engine.
enum class Storage : unsigned char {
    DataFile, // one encrypted SQLCipher file (sqlcipher/)
    Server,   // a PostgreSQL server (postgres/)
};
