#include "Installation.h"

#include "DbError.h"
#include "DemoData.h"
#include "FileSync.h"
#include "Operators.h"
#include "Schema.h"
#include "Settings.h"
#include "Text.h"
#include "Transaction.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

struct Paths {
    explicit Paths(const QString& folder)
        : data(QDir(folder).filePath(Settings::dataFileName())),
          settings(QDir(folder).filePath(Settings::fileName())),
          newData(data + QStringLiteral(".new")),
          newSettings(settings + QStringLiteral(".new"))
    {
    }
    QString data, settings, newData, newSettings;
};

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString randomPassword()
{
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

void at(const InstallHook& hook, const char* step)
{
    if (hook)
        hook(step);
}

void removeLeftovers(const Paths& p)
{
    QFile::remove(p.newData);
    QFile::remove(p.newData + QStringLiteral("-journal"));
    QFile::remove(p.newSettings);
}

// A killed setup can leave a settings file whose key was made for the unfinished data file
// beside it. Nothing else was ever encrypted with that key, so it may be replaced.
bool keyOfUnfinishedDataFile(const Paths& p, const QString& key)
{
    if (!QFileInfo::exists(p.newData))
        return false;
    try {
        Database::open(p.newData, key);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

QString keepsKeyMessage(const Paths& p)
{
    return QStringLiteral("设置文件 %1 中保存着数据库密码, 它是一个现有数据文件及其全部备份唯一的密钥; "
                          "覆盖它, 这些文件就再也打不开了, 所以不会新建安装。\n"
                          "请把原来的数据文件 %2 放回原处; "
                          "若确实要新建一个空的安装, 请先把 %1 移到别处妥善保存 (留着它才能打开旧数据和备份), 再运行本程序。")
        .arg(native(p.settings), native(p.data));
}

void writeDataFile(const QString& path, const QString& key, const QString& adminName, const QString& adminPassword,
                   bool demo, const InstallHook& hook)
{
    Database db = Database::create(path, key);
    CreateSchema(db);
    Transaction tx(db);
    AddOperator(db, TrimBlanks(adminName), adminPassword, true);
    if (demo)
        AddDemoShop(db, adminPassword);
    at(hook, "tables filled");
    tx.commit(); // synchronous=FULL: on disk once this returns
}

// A rename is on disk only once its folder is; where that cannot be had, setup says so.
void syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!SyncFolder(folder))
        throw SettingsError(QStringLiteral("无法写入文件夹 %1: %2").arg(native(folder), QString::fromLocal8Bit(std::strerror(errno))));
}

// Replaces to in one step: an old settings file is either still there or fully replaced,
// and the new one is on disk before it takes the old one's name.
void replaceSettingsFile(const QString& from, const QString& to)
{
    if (!SyncFile(from))
        throw SettingsError(QStringLiteral("无法写入设置文件 %1: %2").arg(native(from), QString::fromLocal8Bit(std::strerror(errno))));
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                            ec);
    if (ec)
        throw SettingsError(QStringLiteral("无法把 %1 改名为 %2: %3")
                                .arg(native(from), native(to), QString::fromLocal8Bit(ec.message())));
    syncFolderOf(to);
}

// QFile::rename never overwrites, so a data file that appeared meanwhile stays untouched.
void moveDataFileIntoPlace(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.rename(to))
        throw FileError(QStringLiteral("无法把 %1 改名为 %2: %3").arg(native(from), native(to), file.errorString()));
    syncFolderOf(to);
}

} // namespace

namespace {

// The checks a new installation starts with; gives the settings to write, those already in
// the folder's settings file kept.
Settings settingsForNewInstallation(const QString& folder, const QString& adminName, const QString& adminPassword)
{
    const QString problem = AdministratorProblem(adminName, adminPassword);
    if (!problem.isEmpty())
        throw SetupRefusal(problem);
    RefuseExistingInstallation(folder);
    const Paths p(folder);
    return QFileInfo::exists(p.settings) ? Settings::loadPasswordOptional(p.settings) : Settings::defaults();
}

} // namespace

QString AdministratorNameProblem(const QString& name)
{
    const QString trimmed = TrimBlanks(name);
    if (trimmed.isEmpty() || trimmed.size() > 20)
        return QStringLiteral("管理员名称须为 1 到 20 个字符");
    return {};
}

QString AdministratorProblem(const QString& name, const QString& password)
{
    if (QString problem = AdministratorNameProblem(name); !problem.isEmpty())
        return problem;
    if (TrimBlanks(password).isEmpty())
        return QStringLiteral("管理员密码不能为空");
    return {};
}

void RefuseExistingInstallation(const QString& folder)
{
    const Paths p(folder);
    if (QFileInfo::exists(p.data))
        throw SetupRefusal(QStringLiteral("%1 已存在, 不会覆盖").arg(native(p.data)));
    if (!QFileInfo::exists(p.settings))
        return;
    const Settings s = Settings::loadPasswordOptional(p.settings); // one that cannot be read might hold a key
    if (!s.databasePassword.isEmpty() && !keyOfUnfinishedDataFile(p, s.databasePassword))
        throw SettingsError(keepsKeyMessage(p));
}

void CreateInstallation(const QString& folder, const QString& adminName, const QString& adminPassword, bool demo,
                        const InstallHook& hook)
{
    Settings settings = settingsForNewInstallation(folder, adminName, adminPassword);
    const Paths p(folder);
    settings.databasePassword = randomPassword();
    removeLeftovers(p);
    try {
        writeDataFile(p.newData, settings.databasePassword, adminName, adminPassword, demo, hook);
        // Owner-only like the settings file, whoever makes it (the setup tool sets its umask,
        // the first-start window runs inside the program).
        QFile::setPermissions(p.newData, QFile::ReadOwner | QFile::WriteOwner);
        at(hook, "data file written");
        settings.save(p.newSettings);
        at(hook, "settings file written");
        replaceSettingsFile(p.newSettings, p.settings);
    } catch (const std::exception&) {
        removeLeftovers(p); // the folder is as it was
        throw;
    }
    // From here the settings file holds the new key; the unfinished data file must stay
    // beside it until it is in place, so that a second run can recognise the key.
    at(hook, "settings file in place");
    moveDataFileIntoPlace(p.newData, p.data);
}

void CreateServerInstallation(const QString& folder, const ServerAddress& server, const QString& rolePassword,
                              const QString& adminName, const QString& adminPassword, bool demo)
{
    Settings settings = settingsForNewInstallation(folder, adminName, adminPassword);
    const Paths p(folder);
    settings.server = server;
    settings.databasePassword = rolePassword;
    Database db = Database::connect(server, rolePassword);
    Transaction tx(db);
    CreateSchema(db);
    AddOperator(db, TrimBlanks(adminName), adminPassword, true);
    if (demo)
        AddDemoShop(db, adminPassword);
    tx.commit();
    QFile::remove(p.newSettings);
    settings.save(p.newSettings);
    replaceSettingsFile(p.newSettings, p.settings);
}

bool IsKilledSetup(const QString& folder)
{
    const Paths p(folder);
    if (QFileInfo::exists(p.data) || !QFileInfo::exists(p.settings))
        return false;
    const Settings s = Settings::loadPasswordOptional(p.settings);
    return !s.databasePassword.isEmpty() && keyOfUnfinishedDataFile(p, s.databasePassword);
}
