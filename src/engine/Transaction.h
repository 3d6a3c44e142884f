#pragma once

class Database;

// Begins a transaction that writes on construction; rolls back on destruction unless
// commit() ran. Never throws from the destructor.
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

// A transaction that only reads and sees one moment's data from construction to
// destruction, whatever other connections commit meanwhile. Never throws from the
// destructor.
class Snapshot {
public:
    explicit Snapshot(Database& db);
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    ~Snapshot();

private:
    Database& db_;
};
