// kestrova: the shop's bookkeeping program. Takes no arguments and reads no environment.
#include "AppContext.h"
#include "Locale.h"
#include "Openers.h"
#include "Startup.h"
#include "Widgets.h"
#include "frmlogin.h"
#include "frmmain.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    UseChinese(app);
    QtDialogs dialogs;
    DesktopLauncher launcher;
    AppContext ctx;
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
    ctx.folder = QCoreApplication::applicationDirPath();

    switch (RunStartup(ctx, {RunLogin})) {
    case StartupOutcome::Failed:
        return 1; // its message has been shown
    case StartupOutcome::LoginLeft:
        return 0;
    case StartupOutcome::SignedIn:
        break;
    }
    frmmain window(ctx, ShopWindows(ctx));
    window.RefreshOperatorDisplay();
    CentreOnScreen(&window);
    window.show();
    return app.exec();
}
