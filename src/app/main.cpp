// kestrova: the shop's bookkeeping program. Takes no arguments and reads no environment.
#include "AppContext.h"
#include "Locale.h"
#include "Openers.h"
#include "SortOptions.h"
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

    if (!OpenDatabase(ctx, QCoreApplication::applicationDirPath(), {FillSortOptions, RunLogin}))
        return 0;
    frmmain window(ctx, ShopWindows(ctx));
    window.RefreshOperatorDisplay();
    CentreOnScreen(&window);
    window.show();
    return app.exec();
}
