// kestrova-setup: makes a new installation beside the program.
#include "AddAdministrator.h"
#include "ConvertFormat.h"
#include "Installation.h"
#include "Settings.h"
#include "ShopFolder.h"
#include "Terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <iostream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

void say(const QString& text)
{
    std::cerr << text.toStdString() << std::flush;
}

QString askPassword(bool fromStdin)
{
    if (fromStdin)
        return ReadLine(false);
    say(QStringLiteral("管理员密码: "));
    const QString first = ReadLine(true);
    say(QStringLiteral("再输入一次: "));
    if (ReadLine(true) != first)
        throw SetupRefusal(QStringLiteral("两次输入的密码不一致"));
    return first;
}

} // namespace

int main(int argc, char* argv[])
{
#ifndef _WIN32
    umask(077); // the settings file holds the database password
#endif
    QCoreApplication app(argc, argv);
    NameShopProgram();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates config.dll, the settings file and the first administrator."));
    parser.addHelpOption();
    const QCommandLineOption folder("folder",
                                    "Installation folder (default: the program's folder when it holds kestrova.ini, "
                                    "else the user's data folder).",
                                    "dir");
    const QCommandLineOption admin("admin", "Name of the first administrator (asked when missing).", "name");
    const QCommandLineOption passwordStdin("password-stdin", "Read the administrator's password from standard input.");
    const QCommandLineOption demo("demo", "Also add a small demo shop: lists, goods, purchases, sales, operator xiaoli.");
    parser.addOptions({folder, admin, passwordStdin, demo});
    const QCommandLineOption addAdmin("add-admin", "Add an administrator to the existing installation.", "name");
    parser.addOption(addAdmin);
    const QCommandLineOption convertFormat(
        "convert-format", "Convert config.dll once to SQLCipher 4's own format (SQLCipher 3 can never open it "
                          "again); a backup in the old format, config-before-convert.baf, is kept first.");
    parser.addOption(convertFormat);
    parser.process(app);

    try {
        const QString dir = parser.isSet(folder) ? parser.value(folder)
                                                 : PrepareShopFolder(QCoreApplication::applicationDirPath());
        if (parser.isSet(addAdmin)) {
            RefuseExistingOperator(dir, parser.value(addAdmin)); // before asking for the password
            const QString added = AddAdministrator(dir, parser.value(addAdmin), askPassword(parser.isSet(passwordStdin)));
            say(QStringLiteral("已添加管理员 %1\n").arg(added));
            return 0;
        }
        if (parser.isSet(convertFormat)) {
            const QString kept = ConvertDataFileFormat(dir);
            say(QStringLiteral("已转换为 SQLCipher 4 的格式; 原来格式的数据保存在 %1\n").arg(QDir::toNativeSeparators(kept)));
            return 0;
        }
        RefuseExistingInstallation(dir); // before asking for anything
        QString name = parser.value(admin);
        if (name.isEmpty()) {
            say(QStringLiteral("管理员名称: "));
            name = ReadLine(false);
        }
        if (const QString problem = AdministratorNameProblem(name); !problem.isEmpty())
            throw SetupRefusal(problem); // before asking for the password
        const QString password = askPassword(parser.isSet(passwordStdin));
        CreateInstallation(dir, name, password, parser.isSet(demo));
        say(QStringLiteral("已创建 %1\n").arg(QDir::toNativeSeparators(QDir(dir).filePath(Settings::dataFileName()))));
        return 0;
    } catch (const Failure& e) {
        say(e.text() + u'\n');
    }
    return 1;
}
