#pragma once

#include <QString>

// The signed-in operator. Only a successful sign-in or switch writes it, all fields together.
struct Session {
    QString operatorName;
    bool isAdmin = false;
    qint64 operatorId = 0; // the account's key: it holds when the account is renamed
};
