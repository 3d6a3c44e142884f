/*
 * Checks a new operator's entries without touching the database and returns the first problem
 * found, or nothing when all pass. Whether the name already exists is left to the caller.
 */
#include "NewOperatorCheck.h"

#include "Text.h"

namespace {

constexpr int longestPassword = 16;

} // namespace

std::optional<OperatorEntryProblem> NewOperatorProblem(const QString& name, const QString& password,
                                                       const QString& again)
{
    using Box = OperatorEntryProblem::Box;
    if (TrimBlanks(name).isEmpty())
        return OperatorEntryProblem{QStringLiteral("用户名不能为空，请输入用户名。"), Box::Name};
    if (password.isEmpty())
        return OperatorEntryProblem{QStringLiteral("密码不能为空，请输入密码。"), Box::Password};
    if (password != again)
        return OperatorEntryProblem{QStringLiteral("您两次输入的密码不一致，请输入密码。"), Box::Password};
    // Exactly 16 characters still pass. The administration window's boxes accept up to 20, so 17
    // to 20 reach this refusal.
    if (password.size() > longestPassword)
        return OperatorEntryProblem{QStringLiteral("密码要求输入1-16个字符，您的密码输入太长，请输入密码。"),
                                    Box::Password};
    return std::nullopt;
}
