#include "Startup.h"

#include "AppContext.h"
#include "Guard.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A shop's folder with one of its two files and not the other: what is missing and what to
// do next. Empty when both are there, or when the settings name a server (no data file).
QString lostHalfText(const QString& folder)
{
    const QDir dir(folder);
    const QString data = QDir::toNativeSeparators(dir.filePath(Settings::dataFileName()));
    const QString key = QDir::toNativeSeparators(dir.filePath(Settings::fileName()));
    const bool hasData = QFileInfo::exists(data);
    const bool hasKey = QFileInfo::exists(key);
    if (hasData == hasKey)
        return {};
    if (hasKey) {
        try {
            if (!Settings::loadPasswordOptional(key).keepsDataFile())
                return {};
        } catch (const SettingsError&) {
            return {}; // the opening reports it with the system's reason
        }
        return QStringLiteral(
                   "找不到数据文件 %1。\n\n"
                   "店铺的设置文件 kestrova.ini 还在，数据文件却不见了。请把数据文件放回原处；"
                   "或者把最近的一个备份（.baf 文件）复制到这个文件夹，并改名为 config.dll。\n\n"
                   "如果要开一个新的店铺，请先把 kestrova.ini 移到别处保存好（它是原有数据和所有备份的密钥），"
                   "再启动本程序。\n\n详见 README 的 “Where the data is” 和 “Backup and restore” 两节。")
            .arg(data);
    }
    return QStringLiteral("找不到设置文件 %1。\n\n"
                          "数据文件 config.dll 还在，但打开它的密钥只保存在 kestrova.ini 中。"
                          "请把与备份一起保存的那份 kestrova.ini 复制到这个文件夹。\n\n"
                          "如果要开一个新的店铺，请先把 config.dll 移到别处保存好，再启动本程序。\n\n"
                          "详见 README 的 “Where the data is” 和 “Moving a shop to a new computer” 两节。")
        .arg(key);
}

} // namespace

StartupOutcome RunStartup(AppContext& ctx, const StartupSteps& steps)
{
    if (!GuardedStartup(*ctx.dialogs, [&] {
            if (const QString lost = lostHalfText(ctx.folder); !lost.isEmpty())
                throw SettingsError(lost); // before anything is opened
            ctx.openDataFolder();
        }))
        return StartupOutcome::Failed;
    return steps.signIn(ctx) ? StartupOutcome::SignedIn : StartupOutcome::LoginLeft;
}
