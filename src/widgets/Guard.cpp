/*
 * Runs a function inside one shared set of catch clauses and turns a failure into a message box
 * and a false result. The two public functions differ only in the box they supply. An exception of
 * a type not caught here travels on to the caller.
 */
#include "Guard.h"

#include "Dialogs.h"
#include "Failure.h"

#include <exception>

namespace {

bool guardedShowing(const std::function<void()>& handler, const std::function<void(const QString&)>& show)
{
    try {
        handler();
        return true;
    } catch (const Failure& e) {
        show(e.text());
    } catch (const std::exception& e) {
        show(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace

bool Guarded(Dialogs& dialogs, QWidget* window, const std::function<void()>& handler)
{
    return guardedShowing(handler, [&](const QString& text) { ShowFailure(dialogs, window, text); });
}

bool GuardedStartup(Dialogs& dialogs, const std::function<void()>& step)
{
    return guardedShowing(step, [&](const QString& text) {
        dialogs.message(nullptr, QStringLiteral("Kestrova"), text, MessageIcon::Exclamation, MessageButtons::Ok);
    });
}
