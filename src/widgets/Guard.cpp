#include "Guard.h"

#include "DbError.h"
#include "Dialogs.h"
#include "Settings.h"

#include <exception>

bool Guarded(Dialogs& dialogs, QWidget* window, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const DbError& e) {
        ShowFailure(dialogs, window, e.text());
    } catch (const SettingsError& e) {
        ShowFailure(dialogs, window, e.text());
    } catch (const std::exception& e) {
        ShowFailure(dialogs, window, QString::fromLocal8Bit(e.what()));
    }
    return false;
}
