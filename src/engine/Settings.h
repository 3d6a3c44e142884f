#pragma once

#include "Failure.h"
#include "ServerAddress.h"
#include "Storage.h"

#include <QString>

// A settings file that cannot be read, with the system's reason.
class SettingsError : public Failure {
public:
    using Failure::Failure;
};

// Installation values, kept in an INI file beside the program. The database password
// lives only here: it is never compiled in, printed or logged. With a server named, the
// shop's data is on that PostgreSQL server and the password is the role's; without, it is
// the data file beside the program and the password is its key.
struct Settings {
    QString databasePassword;
    ServerAddress server; // server.server empty: single-file mode
    // In server mode, the key of the backups (a data file's key: the role's password is no
    // key); a single computer's backups are keyed with databasePassword.
    QString backupKey;
    QString notepadPath;
    QString calculatorPath;
    QString homePageAddress;
    QString makerNickname;
    QString makerContact;
    bool returnsAdminOnly = false; // 退货换货 for administrators alone

    static QString fileName() { return QStringLiteral("kestrova.ini"); }
    static QString dataFileName() { return QStringLiteral("config.dll"); }
    Storage storage() const { return server.server.isEmpty() ? Storage::DataFile : Storage::Server; }
    // The shop's data is the data file beside these settings, keyed with databasePassword;
    // otherwise it is elsewhere, on a server that several tills may share.
    bool keepsDataFile() const { return storage() == Storage::DataFile; }

    // Defaults for everything but the password.
    static Settings defaults();
    // Throws SettingsError when the file is missing, unreadable, malformed or has no password.
    static Settings loadRequiringPassword(const QString& path);
    // The same, but a file without a password is fine: its password is then empty.
    static Settings loadPasswordOptional(const QString& path);
    // Writes the file readable by its owner only; throws SettingsError on failure.
    void save(const QString& path) const;
};
