#include "Installation.h"

#include "DbError.h"
#include "DemoData.h"
#include "Operators.h"
#include "Schema.h"
#include "Settings.h"
#include "Text.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {

QString randomPassword()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

// Keeps the tool paths and contact of an earlier settings file; the password is always new.
Settings settingsFor(const QString& path)
{
    Settings s = Settings::defaults();
    if (QFile::exists(path)) {
        try {
            s = Settings::load(path);
        } catch (const SettingsError&) {
            // Unreadable or without a password: start from the defaults.
        }
    }
    s.databasePassword = randomPassword();
    return s;
}

void fill(Database& db, const QString& adminName, const QString& adminPassword, bool demo)
{
    CreateSchema(db);
    Transaction tx(db);
    AddOperator(db, TrimBlanks(adminName), adminPassword, true);
    if (demo)
        AddDemoShop(db, adminPassword);
    tx.commit();
}

} // namespace

QString AdministratorProblem(const QString& name, const QString& password)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty() || trimmed.size() > 20)
        return QStringLiteral("管理员名称须为 1 到 20 个字符");
    if (TrimBlanks(password).isEmpty())
        return QStringLiteral("管理员密码不能为空");
    return {};
}

void RefuseExistingDataFile(const QString& folder)
{
    const QString dataFile = QDir(folder).filePath(Settings::dataFileName());
    if (QFileInfo::exists(dataFile))
        throw DbError(QStringLiteral("%1 已存在, 不会覆盖").arg(QDir::toNativeSeparators(dataFile)));
}

void CreateInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, bool demo)
{
    const QString problem = AdministratorProblem(adminName, adminPassword);
    if (!problem.isEmpty())
        throw DbError(problem);
    RefuseExistingDataFile(folder);
    const QDir dir(folder);
    const QString dataFile = dir.filePath(Settings::dataFileName());
    const QString settingsFile = dir.filePath(Settings::fileName());
    const Settings settings = settingsFor(settingsFile);
    try {
        Database db = Database::create(dataFile, settings.databasePassword);
        fill(db, adminName, adminPassword, demo);
        settings.save(settingsFile);
    } catch (...) {
        QFile::remove(dataFile); // a half-made installation would only confuse the next run
        QFile::remove(dataFile + QStringLiteral("-journal"));
        throw;
    }
}
