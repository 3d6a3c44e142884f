/*
 * Loads the shop's settings from an INI file, fills gaps with defaults and writes them back.
 * Loading starts from the default values and lays each key found in the file over them; the
 * stricter load adds only a check that a password is present. Loading and saving share one set of
 * key names, and failures in either reach the caller as SettingsError.
 */
#include "Settings.h"

#include "ProjectDetails.h"

#include <QFile>
#include <QSettings>
#include <utility>

namespace {

// These names are the file format: renaming one makes the value in existing settings files read as
// missing.
const auto keyPassword = QStringLiteral("databasePassword");
const auto keyServer = QStringLiteral("databaseServer");
const auto keyDatabaseName = QStringLiteral("databaseName");
const auto keyDatabaseUser = QStringLiteral("databaseUser");
const auto keySslMode = QStringLiteral("databaseSslMode");
const auto keySslRootCert = QStringLiteral("databaseSslRootCert");
const auto keyBackupKey = QStringLiteral("backupKey");
const auto keyNotepad = QStringLiteral("notepadPath");
const auto keyCalculator = QStringLiteral("calculatorPath");
const auto keyHomePage = QStringLiteral("homePageAddress");
const auto keyNickname = QStringLiteral("makerNickname");
const auto keyContact = QStringLiteral("makerContact");
const auto keyReturnsAdminOnly = QStringLiteral("returnsAdminOnly");

// What earlier builds wrote into every new settings file in place of real details: read as
// unset, so that such a shop shows this build's details (or none).
bool isOldPlaceholder(const QString& value)
{
    // A containment test, so it catches the name inside a longer web address or contact text as
    // well.
    return value.contains(QStringLiteral("kestrova.example.com"));
}

// The value as the line in the file has it. QSettings reads an unquoted value with a
// comma as a list, which toString() turns into empty text.
QString rawLineValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Splits at the first "=" only, so "makerContact=a=b, c" gives "a=b, c". The first
        // matching line wins, and quotes or escapes in it are returned as written.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// The fallback serves only a key that is missing: one present with an empty value gives empty
// text.
QString textValue(const QSettings& ini, const QString& key, const QString& fallback)
{
    const QVariant value = ini.value(key, fallback);
    // An unquoted "Tel 1, Tel 2" arrives here as a two-item list, so the text is taken from the
    // file's own line instead.
    if (value.typeId() == QMetaType::QStringList)
        return rawLineValue(ini.fileName(), key);
    return value.toString();
}

} // namespace

Settings Settings::defaults()
{
    Settings s;
#ifdef Q_OS_WIN
    s.notepadPath = QStringLiteral("C:\\WINDOWS\\NOTEPAD.EXE");
    s.calculatorPath = QStringLiteral("C:\\WINDOWS\\system32\\calc.exe");
#else
#endif
    // Elsewhere none: the desktop's own are looked for when the menu entry is chosen.
    s.homePageAddress = QString::fromUtf8(ProjectHomePage);
    s.makerNickname = QStringLiteral("Kestrova 开发组");
    s.makerContact = QString::fromUtf8(ProjectMaintainer);
    return s;
}

Settings Settings::loadRequiringPassword(const QString& path)
{
    Settings s = loadPasswordOptional(path);
    // A missing key and an empty value are refused alike, since both load as empty text.
    if (s.databasePassword.isEmpty())
        throw SettingsError(QStringLiteral("设置文件 %1 中没有数据库密码 (%2)").arg(path, keyPassword));
    return s;
}

Settings Settings::loadPasswordOptional(const QString& path)
{
    // Opened only to test that it can be read: QSettings treats a missing file as empty settings
    // and reports no error, which would pass for a shop with defaults.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("无法读取设置文件 %1: %2").arg(path, file.errorString()));
    file.close();

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("设置文件 %1 格式有误").arg(path));
    Settings s = defaults();
    // Not trimmed, unlike the server fields below, because spaces can be part of a password.
    s.databasePassword = textValue(ini, keyPassword, {});
    s.server.server = textValue(ini, keyServer, {}).trimmed();
    s.server.database = textValue(ini, keyDatabaseName, QStringLiteral("kestrova")).trimmed();
    s.server.user = textValue(ini, keyDatabaseUser, QStringLiteral("kestrova")).trimmed();
    s.server.sslMode = textValue(ini, keySslMode, {}).trimmed();
    s.server.sslRootCert = textValue(ini, keySslRootCert, {}).trimmed();
    s.backupKey = textValue(ini, keyBackupKey, {});
    s.notepadPath = textValue(ini, keyNotepad, s.notepadPath);
    s.calculatorPath = textValue(ini, keyCalculator, s.calculatorPath);
    s.makerNickname = textValue(ini, keyNickname, s.makerNickname);
    // Each pointer leads into s, which still holds the default at this point, so skipping an old
    // placeholder leaves that default in place.
    for (auto [key, value] : {std::pair{keyHomePage, &s.homePageAddress}, std::pair{keyContact, &s.makerContact}}) {
        if (const QString read = textValue(ini, key, *value); !isOldPlaceholder(read))
            *value = read;
    }
    s.returnsAdminOnly = ini.value(keyReturnsAdminOnly, false).toBool();
    return s;
}

void Settings::save(const QString& path) const
{
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.setValue(keyPassword, databasePassword);
        if (storage() == Storage::Server) {
            ini.setValue(keyServer, server.server);
            ini.setValue(keyDatabaseName, server.database);
            ini.setValue(keyDatabaseUser, server.user);
            if (!server.sslMode.isEmpty())
                ini.setValue(keySslMode, server.sslMode);
            if (!server.sslRootCert.isEmpty())
                ini.setValue(keySslRootCert, server.sslRootCert);
            if (!backupKey.isEmpty())
                ini.setValue(keyBackupKey, backupKey);
        }
        ini.setValue(keyNotepad, notepadPath);
        ini.setValue(keyCalculator, calculatorPath);
        // Details this build does not have stay out, so that a later build's show.
        for (auto [key, value] : {std::pair{keyHomePage, homePageAddress}, std::pair{keyNickname, makerNickname},
                                  std::pair{keyContact, makerContact}}) {
            if (!value.isEmpty())
                ini.setValue(key, value);
        }
        if (returnsAdminOnly)
            ini.setValue(keyReturnsAdminOnly, true);
        // Writes now, so that a failure shows in status(); left to the destructor, it would go
        // unreported.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw SettingsError(QStringLiteral("无法写入设置文件 %1").arg(path));
    }
    // Runs after the block has destroyed ini, so no later write of its can follow the change. The
    // file holds the database password, hence access for its owner alone, and failing to set that
    // counts as a failed save even though the values are already written.
    if (!QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        throw SettingsError(QStringLiteral("无法设置文件权限 %1").arg(path));
}
