// kestrova-setup: makes a new shop, or works on an existing one (see SetupOptions).
#include "AddAdministrator.h"
#include "ConvertFormat.h"
#include "Installation.h"
#include "ServerCopy.h"
#include "SetupOptions.h"
#include "Settings.h"
#include "ShopFolder.h"
#include "Terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <iostream>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Everything the tool itself says goes to standard error, results as well as prompts, so standard
// output carries none of it.
void say(const QString& text)
{
    std::cerr << text.toStdString() << std::flush;
}

// From standard input the password is one line, read without prompt or repetition. At a prompt it
// is typed twice, and a mismatch throws instead of asking again.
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

// The role's password: never an argument, so that it stays out of the process list.
QString askRolePassword(const QString& role, bool fromStdin)
{
    if (fromStdin)
        return ReadLine(false);
    say(QStringLiteral("数据库角色 %1 的密码: ").arg(role));
    return ReadLine(true);
}

// The application owns the translator. If Qt's translation is not found, Qt's own words stay
// untranslated and the tool goes on.
void UseQtChinese(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

} // namespace

// The modes are tried in a fixed order: add an administrator, convert the format, move a shop onto
// a server, then make a new shop on a server or in a local file. The first whose option is set
// runs and returns 0, and options belonging only to later modes are ignored. A caught Failure is
// printed and ends in 1.
int main(int argc, char* argv[])
{
#ifndef _WIN32
    // Set before anything is created: a file requested with mode 0666 comes out as 0600.
    umask(077); // the settings file holds the database password
#endif
    QCoreApplication app(argc, argv);
    // Must come before PrepareShopFolder, because the user's data folder is derived from the
    // application name.
    NameShopProgram();
    const HelpLanguage language = SystemHelpLanguage();
    if (language == HelpLanguage::Chinese)
        UseQtChinese(app); // Qt's own words of the help: 用法, 选项
    QCommandLineParser parser;
    parser.setApplicationDescription(SetupFormsText(language).trimmed());
    parser.addHelpOption();
    std::map<QString, QCommandLineOption> made;
    for (const SetupOption& option : SetupOptions()) {
        const QCommandLineOption commandLine = CommandLineOption(option, language);
        parser.addOption(commandLine);
        made.emplace(QString::fromLatin1(option.name), commandLine);
    }
    // Throws for a name missing from the table. The look-ups below run at every start and outside
    // the try block, so an option renamed in the table must be renamed here too.
    const auto named = [&made](const char* name) { return made.at(QString::fromLatin1(name)); };
    const QCommandLineOption folder = named("folder"), admin = named("admin"), passwordStdin = named("password-stdin"),
                             demo = named("demo"), addAdmin = named("add-admin"),
                             convertFormat = named("convert-format"), server = named("server"),
                             database = named("database"), user = named("user"), sslMode = named("sslmode"),
                             sslRootCert = named("sslrootcert"), from = named("from"),
                             fromSettings = named("from-settings");
    // Ends the process itself for --help or an unknown option, before any folder is touched.
    parser.process(app);

    try {
        // A folder given by option is used as it stands; PrepareShopFolder, with its check for a
        // missing settings file and its creation of the folder, runs only for the default place.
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
        // Stands after the two modes above because those work on an existing shop, while
        // everything below makes a new one.
        RefuseExistingInstallation(dir); // before asking for anything
        if (parser.isSet(from)) {
            if (!parser.isSet(server))
                throw SetupRefusal(QStringLiteral("--from 只能与 --server 一起使用"));
            const QString source = parser.value(from);
            // Without --from-settings the key is sought beside the backup: for /b/x.baf, in the
            // settings file in /b.
            const QString keyFile = parser.isSet(fromSettings)
                                        ? parser.value(fromSettings)
                                        : QFileInfo(source).absoluteDir().filePath(Settings::fileName());
            // Read before the role's password is asked for, so an unusable settings file is
            // reported without a needless prompt.
            const QString key = BackupKey(Settings::loadRequiringPassword(keyFile));
            const ServerAddress address{parser.value(server), parser.value(database), parser.value(user),
                                        parser.value(sslMode), parser.value(sslRootCert)};
            MoveShopOntoServer(dir, address, askRolePassword(address.user, parser.isSet(passwordStdin)), source, key);
            say(QStringLiteral("已把 %1 中的数据搬到数据库服务器 %2 上, 设置文件 %3 指向它\n")
                    .arg(QDir::toNativeSeparators(source), address.describe(),
                         QDir::toNativeSeparators(QDir(dir).filePath(Settings::fileName()))));
            return 0;
        }
        QString name = parser.value(admin);
        // An empty --admin counts as not given. The name is then the first line read from standard
        // input, ahead of any password, also with --password-stdin.
        if (name.isEmpty()) {
            say(QStringLiteral("管理员名称: "));
            name = ReadLine(false);
        }
        if (const QString problem = AdministratorNameProblem(name); !problem.isEmpty())
            throw SetupRefusal(problem); // before asking for the password
        if (parser.isSet(server)) {
            const ServerAddress address{parser.value(server), parser.value(database), parser.value(user),
                                        parser.value(sslMode), parser.value(sslRootCert)};
            // The order of these two reads matters with --password-stdin: the role's password is
            // the first line, the administrator's the next.
            const QString rolePassword = askRolePassword(address.user, parser.isSet(passwordStdin));
            const QString password = askPassword(parser.isSet(passwordStdin));
            CreateServerInstallation(dir, address, rolePassword, name, password, parser.isSet(demo));
            say(QStringLiteral("已在数据库服务器 %1 上建立数据表, 设置文件 %2 指向它\n")
                    .arg(address.describe(), QDir::toNativeSeparators(QDir(dir).filePath(Settings::fileName()))));
            return 0;
        }
        const QString password = askPassword(parser.isSet(passwordStdin));
        CreateInstallation(dir, name, password, parser.isSet(demo));
        say(QStringLiteral("已创建 %1\n").arg(QDir::toNativeSeparators(QDir(dir).filePath(Settings::dataFileName()))));
        return 0;
    } catch (const Failure& e) {
        // Reached from every mode; control then falls through to the return of 1.
        say(e.text() + u'\n');
    }
    return 1;
}
