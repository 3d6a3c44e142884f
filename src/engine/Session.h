#pragma once

#include <QString>

// The signed-in operator. Only a successful sign-in or switch writes it, both fields together.
struct Session {
    QString operatorName;
    bool isAdmin = false;
};
