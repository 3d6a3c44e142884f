// kestrova: the shop's bookkeeping program. Takes no arguments and reads no environment.
#include "AppContext.h"
#include "AutoBackups.h"
#include "DataFileCopy.h"
#include "DesktopIdentity.h"
#include "FirstStart.h"
#include "GridExchange.h"
#include "Locale.h"
#include "Openers.h"
#include "ShopFolder.h"
#include "Startup.h"
#include "Widgets.h"
#include "frmbeifen.h"
#include "frmlogin.h"
#include "frmmain.h"

#include <QApplication>
#include <QDateTime>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    NameShopProgram();
    ShowAsShopProgram();
    UseChinese(app);
    QtDialogs dialogs;
    DesktopLauncher launcher;
    AppContext ctx;
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
    const GridExchange gridMenu(ctx); // every list's export and copy
    switch (FindOrMakeShop(ctx, QCoreApplication::applicationDirPath())) {
    case ShopStart::Failed:
        return 1; // its message has been shown
    case ShopStart::Cancelled:
        return 0;
    case ShopStart::Ready:
        break;
    }

    switch (RunStartup(ctx, {RunLogin})) {
    case StartupOutcome::Failed:
        return 1; // its message has been shown
    case StartupOutcome::LoginLeft:
        return 0;
    case StartupOutcome::SignedIn:
        break;
    }
    RemoveStaleCopies(ctx.dataFilePath()); // whole copies of the data a killed restore or backup left
    frmmain* shown = nullptr;
    AutoBackups autoBackups(ctx, [&shown](const QString& note) {
        if (shown)
            shown->showNote(note);
    });
    frmmain window(ctx, ShopWindows(ctx, &autoBackups));
    shown = &window;
    window.setStatusNote(ShopStatusNote(ctx));
    window.RefreshOperatorDisplay();
    CentreOnScreen(&window);
    window.show();
    RemindOfBackup(ctx, &window, QDateTime::currentDateTime());
    autoBackups.startSchedule();
    const int code = app.exec();
    shown = nullptr;
    autoBackups.atClose(nullptr);
    return code;
}
