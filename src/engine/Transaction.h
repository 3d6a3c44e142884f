#pragma once

class Database;

// Begins on construction; rolls back on destruction unless commit() ran. Never throws
// from the destructor.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    void commit();

private:
    Database& db_;
    bool done_ = false;
};
