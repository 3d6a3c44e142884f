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

// Holds a read of the data file, and with it a shared lock, from construction to
// destruction: no other connection or program commits meanwhile, so the file on disk
// stays the one moment's file. Refuses (DbError) when db is already in a transaction.
// Never throws from the destructor.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    ~ReadTransaction();

private:
    void rollBack() noexcept;
    Database& db_;
};
