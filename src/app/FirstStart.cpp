/*
 * Decides at start-up whether the folder holds a shop and has one made if not. FindOrMakeShop runs
 * the steps inside GuardedStartup; the lambda reports through captured locals, which are read
 * after it has ended.
 */
#include "FirstStart.h"

#include "AppContext.h"
#include "Guard.h"
#include "Installation.h"
#include "ShopFolder.h"
#include "frmxinjian.h"

#include <QDir>
#include <QFileInfo>

bool IsFirstStart(const QString& folder)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(Settings::dataFileName())))
        return false;
    // The killed-setup test runs only when a settings file exists, as it has to read it.
    return !QFileInfo::exists(dir.filePath(Settings::fileName())) || IsKilledSetup(folder);
}

bool SetUpShopIfNew(AppContext& ctx, QWidget* parent)
{
    if (!IsFirstStart(ctx.folder))
        return true;
    frmxinjian window(ctx, parent);
    return window.exec() == QDialog::Accepted;
}

ShopStart FindOrMakeShop(AppContext& ctx, const QString& programFolder)
{
    bool ready = false;
    bool madeFolder = false;
    const bool ran = GuardedStartup(*ctx.dialogs, [&] {
        // Must be asked before PrepareShopFolder, which makes a missing folder.
        madeFolder = !QFileInfo::exists(ShopFolder(programFolder));
        ctx.folder = PrepareShopFolder(programFolder);
        ready = SetUpShopIfNew(ctx);
    });
    if (!ran)
        return ShopStart::Failed;
    if (!ready && madeFolder)
        QDir().rmdir(ctx.folder); // cancelled: the folder made for the shop goes again, if still empty
    return ready ? ShopStart::Ready : ShopStart::Cancelled;
}
