#include "Guard.h"

#include "Dialogs.h"
#include "Failure.h"

#include <exception>

bool Guarded(Dialogs& dialogs, QWidget* window, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const Failure& e) {
        ShowFailure(dialogs, window, e.text());
    } catch (const std::exception& e) {
        ShowFailure(dialogs, window, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
