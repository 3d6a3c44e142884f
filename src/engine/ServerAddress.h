#pragma once

#include <QString>

// Where the shop's data lives in server mode: a PostgreSQL server (host[:port], or the
// folder of its Unix socket), the database, the role, and how the link is encrypted.
struct ServerAddress {
    QString server;
    QString database;
    QString user;
    QString sslMode; // empty: none on a local socket, else verify-full with a root certificate, require without
    QString sslRootCert;

    // "server/database as user", for messages; never the password.
    QString describe() const;
};
