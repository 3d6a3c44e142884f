#include "Startup.h"

#include "AppContext.h"
#include "DbError.h"
#include "Schema.h"

#include <QDir>

namespace {

void connect(AppContext& ctx, const QString& folder)
{
    const QDir dir(folder);
    ctx.settings = Settings::load(dir.filePath(Settings::fileName()));
    const QString dataFile = dir.filePath(Settings::dataFileName());
    if (!QFileInfo::exists(dataFile))
        throw DbError(QStringLiteral("找不到数据文件 %1").arg(QDir::toNativeSeparators(dataFile)));
    ctx.db = OpenDataFile(dataFile, ctx.settings.databasePassword);
}

} // namespace

bool OpenDatabase(AppContext& ctx, const QString& folder, const StartupSteps& steps)
{
    try {
        connect(ctx, folder);
        if (steps.fillSortOptions)
            steps.fillSortOptions();
    } catch (const DbError& e) {
        ShowFailure(*ctx.dialogs, nullptr, e.text());
        return false;
    } catch (const SettingsError& e) {
        ShowFailure(*ctx.dialogs, nullptr, e.text());
        return false;
    }
    return steps.signIn(ctx);
}
