#pragma once

#include <QString>
#include <optional>

// What a new operator's boxes hold at most: the width of admin.caozuoyuan.
constexpr int OperatorBoxLength = 20;

// The entry checks of a new operator (the user administration's add, the first start's
// administrator) in their fixed order; the first that fails, with the box to put the focus in.
struct OperatorEntryProblem {
    enum class Box { Name, Password };
    QString message;
    Box box;
};
// name is taken less blanks; the passwords are compared as typed.
std::optional<OperatorEntryProblem> NewOperatorProblem(const QString& name, const QString& password,
                                                       const QString& again);
