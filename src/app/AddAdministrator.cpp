/*
 * Adds an administrator to a shop that already exists. Both entry points check what was typed
 * before any file is touched, then open the shop through one shared helper and look the name up
 * among its operators. RefuseExistingOperator stops there, so a name can be refused before a
 * password is asked for; AddAdministrator repeats the lookup and then writes.
 */
#include "AddAdministrator.h"

#include "Installation.h"
#include "Operators.h"
#include "Schema.h"
#include "Settings.h"
#include "Text.h"

#include <QDir>
#include <QFileInfo>

namespace {

Database openInstallation(const QString& folder)
{
    const QDir dir(folder);
    const QString dataFile = dir.filePath(Settings::dataFileName());
    const QString settingsFile = dir.filePath(Settings::fileName());
    // A server's installation is its settings file alone.
    if (QFileInfo::exists(settingsFile) && !QFileInfo::exists(dataFile)) {
        // Read without insisting on a password, just to learn whether a data file is expected
        // here. A shop on a server is then loaded again, strictly.
        const Settings settings = Settings::loadPasswordOptional(settingsFile);
        if (!settings.keepsDataFile())
            return OpenShop(Settings::loadRequiringPassword(settingsFile), folder);
    }
    if (!QFileInfo::exists(dataFile))
        throw SetupRefusal(QStringLiteral("%1 不存在: 这里没有可添加管理员的安装。新的安装请不带 --add-admin 运行。")
                          .arg(QDir::toNativeSeparators(dataFile)));
    const Settings settings = Settings::loadRequiringPassword(settingsFile);
    return OpenDataFile(dataFile, settings.databasePassword);
}

void refuseTaken(const Database& db, const QString& name)
{
    // Both sides of the comparison matter: " Boss " is trimmed and collides with a stored "boss".
    if (OperatorNames(db).contains(TrimBlanks(name), Qt::CaseInsensitive))
        throw SetupRefusal(QStringLiteral("操作员 %1 已存在, 没有添加。").arg(TrimBlanks(name)));
}

} // namespace

void RefuseExistingOperator(const QString& folder, const QString& name)
{
    if (const QString problem = AdministratorNameProblem(name); !problem.isEmpty())
        throw SetupRefusal(problem);
    refuseTaken(openInstallation(folder), name);
}

QString AddAdministrator(const QString& folder, const QString& name, const QString& password)
{
    const QString problem = AdministratorProblem(name, password);
    if (!problem.isEmpty())
        throw SetupRefusal(problem);
    Database db = openInstallation(folder);
    // Asked again on the connection that adds, as the name may have been taken since an earlier
    // RefuseExistingOperator.
    refuseTaken(db, name);
    AddOperator(db, TrimBlanks(name), password, true);
    return TrimBlanks(name);
}
