#pragma once

#include "Database.h"

#include <QString>
#include <stdexcept>

// A settings file that cannot be read, with the system's reason.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// Installation values, kept in an INI file beside the program. The database password
// lives only here: it is never compiled in, printed or logged. With a server named, the
// shop's data is on that PostgreSQL server and the password is the role's; without, it is
// the data file beside the program and the password is its key.
struct Settings {
    QString databasePassword;
    ServerAddress server; // server.server empty: single-file mode
    QString notepadPath;
    QString calculatorPath;
    QString homePageAddress;
    QString makerNickname;
    QString makerContact;

    static QString fileName() { return QStringLiteral("kestrova.ini"); }
    static QString dataFileName() { return QStringLiteral("config.dll"); }
    bool isServerMode() const { return !server.server.isEmpty(); }

    // Defaults for everything but the password.
    static Settings defaults();
    // Throws SettingsError when the file is missing, unreadable, malformed or has no password.
    static Settings load(const QString& path);
    // Like load, but a file without a password is fine: its password is then empty.
    static Settings read(const QString& path);
    // Writes the file readable by its owner only; throws SettingsError on failure.
    void save(const QString& path) const;
};
