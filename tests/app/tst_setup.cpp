/*
 * Runs the setup program as a separate process to check its command line, help and refusals, and
 * calls CreateInstallation directly where a test has to break in between steps or record file
 * calls. An installation is judged by what is left in its temporary folder: the settings file is
 * read first, because the password it holds is the key that opens the data file, and queries then
 * check the tables. A settings file and a data file that do not belong together therefore fail at
 * the opening. Table-driven tests take their rows from the function of the same name ending in
 * _data, which Qt Test calls beforehand.
 */
#include "FileEvents.h"
#include "Installation.h"
#include "Md5Hex.h"
#include "Schema.h"
#include "Settings.h"
#include "SetupProgram.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The setup tool as a script would run it: a new installation, a demo shop, and refusals;
// and, in process, a setup stopped between its steps as a killed one would be.
class tst_setup : public QObject {
    Q_OBJECT
private slots:
    void helpSpeaksTheLocalesLanguage_data();
    void helpSpeaksTheLocalesLanguage();
    void manualPageListsEveryOption();
    void makesAnInstallationThatOpens();
    void demoShopIsConsistent();
    void refuses_data();
    void refuses();
    void killedSetupLeavesNoHalfInstallation_data();
    void killedSetupLeavesNoHalfInstallation();
    void renamesArePutOnDisk();
    void withoutFolderUsesTheShopsFolder_data();
    void withoutFolderUsesTheShopsFolder();
};

void tst_setup::makesAnInstallationThatOpens()
{
    QTemporaryDir dir;
    // The password is given with blanks around it and one inside: the stored hash must be that of
    // "开店 1", so the ends are trimmed and the inner blank is kept.
    const SetupRun run = RunSetup(dir.path(), {"--admin", "店长", "--password-stdin"}, "  开店 1 \n");
    QCOMPARE(run.exitCode, 0);
    const Settings settings = Settings::loadRequiringPassword(QDir(dir.path()).filePath(Settings::fileName()));
    // The generated key belongs in the settings file and must not show up in what the tool prints.
    QVERIFY(!run.output.contains(settings.databasePassword));
    const Database db = OpenDataFile(QDir(dir.path()).filePath(Settings::dataFileName()), settings.databasePassword);
    const ResultSet admins = db.query(QStringLiteral("select * from admin"));
    QCOMPARE(admins.recordCount(), 1);
    QCOMPARE(admins.value(0, QStringLiteral("caozuoyuan")).toString(), QStringLiteral("店长"));
    QCOMPARE(admins.value(0, QStringLiteral("mima")).toString(), Md5Hex(QStringLiteral("开店 1")));
    QCOMPARE(admins.value(0, QStringLiteral("isguanli")).toBool(), true);
    QCOMPARE(db.query(QStringLiteral("select * from Huopin")).recordCount(), 0);
}

void tst_setup::demoShopIsConsistent()
{
    QTemporaryDir dir;
    QCOMPARE(RunSetup(dir.path(), {"--admin", "admin", "--password-stdin", "--demo"}, "pw\n").exitCode, 0);
    const Settings settings = Settings::loadRequiringPassword(QDir(dir.path()).filePath(Settings::fileName()));
    const Database db = OpenDataFile(QDir(dir.path()).filePath(Settings::dataFileName()), settings.databasePassword);
    const ResultSet goods = db.query(QStringLiteral("select hNo, hNum, hRukujia, jiecun from Huopin"));
    QCOMPARE(goods.recordCount(), 12);
    for (int r = 0; r < goods.recordCount(); ++r) {
        const QString no = goods.value(r, 0).toString();
        const double bought = db.query(QStringLiteral("select sum(jNum) from jinhuojilu where jNo = ?"), {no}).value(0, 0).toDouble();
        const double sold = db.query(QStringLiteral("select sum(xNum) from xiaoshoujilu where xNo = ?"), {no}).value(0, 0).toDouble();
        QCOMPARE(goods.value(r, 1).toDouble(), bought - sold);
        QCOMPARE(goods.value(r, 3).toDouble(), goods.value(r, 1).toDouble() * goods.value(r, 2).toDouble());
    }
    // The demo's second user gets the password given for the administrator, but not the
    // administrator's rights.
    const ResultSet xiaoli = db.query(QStringLiteral("select mima, isguanli from admin where caozuoyuan = 'xiaoli'"));
    QCOMPARE(xiaoli.value(0, 0).toString(), Md5Hex(QStringLiteral("pw")));
    QCOMPARE(xiaoli.value(0, 1).toBool(), false);
}

namespace {

// Settings that already name a key: a setup that replaced them would lose the key to a data file
// kept elsewhere, so the refusal rows expect these bytes unchanged.
const QByteArray oldKeySettings = "[General]\ndatabasePassword=key of the shop's data file\n"
                                  "homePageAddress=https://shop.example/\n";

// What a folder holds before a setup runs in it.
QByteArray contentOf(const QString& name)
{
    // Other files get a text with their own name in it, so a file overwritten by or swapped with
    // another shows up in the comparison.
    if (name == Settings::fileName())
        return oldKeySettings;
    return "the shop's years of figures in " + name.toUtf8();
}

// A file that cannot be opened reads as empty, so a missing file compares equal to empty content.
// The killed-setup test relies on this for its rows without a settings file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QTest macros leave a function by a plain return, so this helper has to return void.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

// A type of its own, so that the expected stop cannot be mistaken for a real error thrown by
// CreateInstallation.
struct Killed {};

} // namespace

// Each row gives the arguments, the standard input, the files already in the folder and a piece of
// the expected message. The files must be listed in name order, because they are compared with a
// sorted folder listing.
void tst_setup::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("reason");
    const QStringList admin = {"--admin", "a", "--password-stdin"};
    QTest::newRow("existing data file") << admin << QByteArray("pw\n") << QStringList{"config.dll"} << "已存在";
    QTest::newRow("settings hold a data file's key")
        << admin << QByteArray("pw\n") << QStringList{"kestrova.ini"} << "放回原处";
    QTest::newRow("key beside an unfinished data file it does not open")
        << admin << QByteArray("pw\n") << QStringList{"config.dll.new", "kestrova.ini"} << "移到别处";
    // Blanks alone count as empty, since the password is trimmed before it is checked.
    QTest::newRow("empty password") << admin << QByteArray("  \n") << QStringList{} << "密码不能为空";
    // 21 characters, one more than the longest name allowed.
    QTest::newRow("name too long") << QStringList{"--admin", QString(21, u'a'), "--password-stdin"}
                                   << QByteArray("pw\n") << QStringList{} << "1 到 20 个字符";
    // Without --password-stdin the tool would prompt for the password, so this row shows that the
    // name is checked before the prompt.
    QTest::newRow("name too long, password to be typed") << QStringList{"--admin", QString(21, u'a')}
                                                         << QByteArray("pw\npw\n") << QStringList{} << "1 到 20 个字符";
}

// Nothing in the folder is changed, no data file appears, and no password was asked for.
void tst_setup::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, existing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (const QString& name : existing)
        writeFile(folder.filePath(name), contentOf(name));
    const SetupRun run = RunSetup(dir.path(), args, input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(reason), qPrintable(run.output));
    // This is the prompt's text; finding it would mean that the user was asked for a password
    // before being refused.
    QVERIFY2(!run.output.contains("管理员密码: "), qPrintable(run.output));
    // Hidden files are listed too, so a leftover temporary file also fails the comparison.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), existing);
    for (const QString& name : existing)
        QCOMPARE(readFile(folder.filePath(name)), contentOf(name));
}

void tst_setup::killedSetupLeavesNoHalfInstallation_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QByteArray>("settingsBefore");
    // These texts must match the ones CreateInstallation reports. If a step is renamed there,
    // nothing is thrown and the test fails instead of passing unnoticed. Four steps with two
    // starting folders each make eight rows.
    for (const char* step : {"tables filled", "data file written", "settings file written", "settings file in place"}) {
        QTest::addRow("%s, no settings file", step) << step << QByteArray();
        // Settings without a key do not stop a setup, unlike those in refuses_data(), so their
        // home page address can be followed through both runs.
        QTest::addRow("%s, settings without a key", step)
            << step << QByteArray("[General]\nhomePageAddress=https://shop.example/\n");
    }
}

// Stopped at any step, the folder holds no data file, so it is not an installation; the
// earlier settings are still there (only the new key may have reached them), and a second
// run makes a complete installation that keeps them.
void tst_setup::killedSetupLeavesNoHalfInstallation()
{
    QFETCH(QString, step);
    QFETCH(QByteArray, settingsBefore);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString ini = folder.filePath(Settings::fileName());
    const QString dataFile = folder.filePath(Settings::dataFileName());
    if (!settingsBefore.isEmpty())
        writeFile(ini, settingsBefore);

    // CreateInstallation calls this with the name of each step it reaches; the exception leaves it
    // right there, with the files as they are at that moment.
    const auto killAt = [&](const char* reached) {
        if (step == QLatin1String(reached))
            throw Killed{};
    };
    // This run and the next differ in password and in the fourth argument, so anything carried
    // over from the stopped run shows up below as a wrong hash or as rows in Huopin.
    QVERIFY_THROWS_EXCEPTION(Killed, CreateInstallation(dir.path(), "店长", "first", true, killAt));
    QVERIFY(!QFile::exists(dataFile));
    // Until the new settings file is in place, the old one must be byte for byte the same, or
    // still be absent, which readFile() returns as empty.
    if (step != u"settings file in place")
        QCOMPARE(readFile(ini), settingsBefore);

    CreateInstallation(dir.path(), "店长", "second", false);
    const Settings settings = Settings::loadRequiringPassword(ini);
    const QString homePage = settingsBefore.isEmpty() ? Settings::defaults().homePageAddress
                                                      : QStringLiteral("https://shop.example/");
    QCOMPARE(settings.homePageAddress, homePage);
    const Database db = OpenDataFile(dataFile, settings.databasePassword);
    const ResultSet admins = db.query(QStringLiteral("select caozuoyuan, mima from admin"));
    QCOMPARE(admins.recordCount(), 1);
    QCOMPARE(admins.value(0, 1).toString(), Md5Hex(QStringLiteral("second")));
    QCOMPARE(db.query(QStringLiteral("select * from Huopin")).recordCount(), 0);
    // The exact listing also proves that no unfinished .new file from the stopped run remains.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), (QStringList{"config.dll", "kestrova.ini"}));
}

// A power cut right after setup reported done keeps both files: each is on disk before it
// is renamed into place, and each rename is on disk before the next step.
void tst_setup::renamesArePutOnDisk()
{
    if (!FileEvents::available())
        QSKIP("file calls are recorded on Linux only");
    QTemporaryDir dir;
    // Recording starts after the temporary folder is made and stops before anything is read back,
    // so the list holds the events of the setup itself.
    FileEvents::start();
    CreateInstallation(dir.path(), QStringLiteral("admin"), QStringLiteral("pw"), false);
    const QStringList events = FileEvents::stop();

    // The expected events are built from the path with symbolic links resolved; a temporary folder
    // reached through a link would otherwise not match the recorded names.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString settings = QDir(folder).filePath(Settings::fileName());
    const QString data = QDir(folder).filePath(Settings::dataFileName());
    // An event is one line with tabs between its parts, here the old and the new name. indexOf()
    // gives -1 if the rename never happened, which the check below catches before the position is
    // used.
    const qsizetype settingsRenamed = events.indexOf(QStringLiteral("rename\t%1.new\t%1").arg(settings));
    const qsizetype dataRenamed = events.indexOf(QStringLiteral("rename\t%1.new\t%1").arg(data));
    QVERIFY2(settingsRenamed >= 0 && dataRenamed >= 0, qPrintable(events.join('\n')));
    // Looks only at the events before the rename: a sync of the .new file that came later would
    // not protect its content.
    QVERIFY2(events.mid(0, settingsRenamed).contains(QStringLiteral("sync\t%1.new").arg(settings)),
             qPrintable(events.join('\n')));
    QString unsynced;
    QVERIFY2(FileEvents::everyRenameSynced(events, &unsynced), qPrintable(unsynced));
}

void tst_setup::withoutFolderUsesTheShopsFolder_data()
{
    QTest::addColumn<bool>("portable");
    QTest::newRow("settings file beside the program") << true;
    QTest::newRow("installed program") << false;
}

// Run without --folder from a folder of its own, the tool makes the shop where the program
// looks for it, and --add-admin finds it there.
void tst_setup::withoutFolderUsesTheShopsFolder()
{
    QFETCH(bool, portable);
    QTemporaryDir program;
    QTemporaryDir dataHome;
    // The program is copied into a folder of its own, so that the test decides whether a settings
    // file lies beside it.
    const QString tool = QDir(program.path()).filePath(QStringLiteral("kestrova-setup"));
    QVERIFY(QFile::copy(QStringLiteral(SETUP_PROGRAM), tool));
    // These settings hold no key, so setup accepts them; their address is checked at the end to
    // show that the file was extended and not replaced.
    if (portable)
        writeFile(QDir(program.path()).filePath(Settings::fileName()), "[General]\nhomePageAddress=https://s.example/\n");
    const QString shop = portable ? program.path() : QDir(dataHome.path()).filePath(QStringLiteral("Kestrova"));
    const auto run = [&](const QStringList& args, const QByteArray& input) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the user's data folder to a temporary one, which keeps the test away from a real
        // shop of the user running it.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        p.setProcessEnvironment(env);
        p.start(tool, args);
        p.write(input);
        // Ends the tool's standard input, so a read beyond the given password meets the end of
        // input instead of waiting.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return p.exitCode();
    };
    QCOMPARE(run({"--admin", "boss", "--password-stdin"}, "pw\n"), 0);
    QCOMPARE(run({"--add-admin", "second", "--password-stdin"}, "pw2\n"), 0);
    const Settings settings = Settings::loadRequiringPassword(QDir(shop).filePath(Settings::fileName()));
    const Database db = OpenDataFile(QDir(shop).filePath(Settings::dataFileName()), settings.databasePassword);
    // Both runs must have reached the same data file: one administrator from the setup and one
    // from --add-admin.
    QCOMPARE(db.query(QStringLiteral("select count(*) from admin")).value(0, 0).toInt(), 2);
    if (portable) {
        QCOMPARE(settings.homePageAddress, QStringLiteral("https://s.example/"));
        // With settings beside the program, nothing may be created in the user's data folder.
        QVERIFY(!QFileInfo::exists(QDir(dataHome.path()).filePath(QStringLiteral("Kestrova"))));
    } else {
        // The folder made for an installed program must give neither the group nor others the
        // right to read or enter it.
        QCOMPARE(QFile::permissions(shop) & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());
        QVERIFY(!QFileInfo::exists(QDir(program.path()).filePath(Settings::dataFileName())));
    }
}

namespace {

// LC_ALL, LC_MESSAGES and LANGUAGE take precedence over LANG, so they are removed; otherwise the
// language of the machine running the test would decide.
QString setupHelp(const QString& locale)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LANG"), locale);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SETUP_PROGRAM), {QStringLiteral("--help")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The long options a text names, each once.
QStringList longOptions(const QString& text)
{
    QStringList names;
    // Matches both the plain "--" of the help and the escaped "\-\-" of the manual page. The start
    // of the text, a blank or "[" must come before it, so hyphens inside a word do not count.
    static const QRegularExpression option(QStringLiteral(R"((?:^|[\s\[])(?:--|\\-\\-)([a-z][a-z\\-]*[a-z]))"));
    for (const QRegularExpressionMatch& m : option.globalMatch(text)) {
        // Takes out the manual page's escapes: "add\-admin" becomes "add-admin", as the help
        // writes it.
        const QString name = QString(m.captured(1)).remove(u'\\');
        if (!names.contains(name))
            names << name;
    }
    // Sorted, because the help and the manual page may list the options in a different order.
    names.sort();
    return names;
}

} // namespace

// Chinese locales of either region get the Chinese text; the other rows, including a language
// without a translation of its own, expect English.
void tst_setup::helpSpeaksTheLocalesLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("says");
    QTest::newRow("Chinese") << "zh_CN.UTF-8" << "第一位管理员";
    QTest::newRow("Chinese, Taiwan") << "zh_TW.UTF-8" << "第一位管理员";
    QTest::newRow("English") << "en_US.UTF-8" << "first administrator";
    QTest::newRow("C") << "C" << "first administrator";
    QTest::newRow("German") << "de_DE.UTF-8" << "first administrator";
}

void tst_setup::helpSpeaksTheLocalesLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, says);
    const QString help = setupHelp(locale);
    QVERIFY2(help.contains(says), qPrintable(help));
    // Option names stay the same in every language.
    QVERIFY2(help.contains(QStringLiteral("--add-admin")), qPrintable(help));
}

// What the tool accepts and what its manual page lists are the same options: an option
// added beside the table would be missing from the page.
void tst_setup::manualPageListsEveryOption()
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.1"));
    const QString pageTemplate = dir.filePath(QStringLiteral("page.1.in"));
    QFile in(pageTemplate);
    QVERIFY(in.open(QIODevice::WriteOnly));
    // A minimal template: the two troff comment lines mark where the manual program puts the
    // synopsis and the option list.
    in.write(".SH SYNOPSIS\n.\\\" SETUP_SYNOPSIS\n.SH OPTIONS\n.\\\" SETUP_OPTIONS\n");
    in.close();
    QCOMPARE(QProcess::execute(QStringLiteral(MANUAL_PROGRAM), {pageTemplate, page}), 0);
    QFile out(page);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString troff = QString::fromUtf8(out.readAll());
    // Cut at the heading, so that an option missing from one section is not hidden by its mention
    // in the other.
    const QString options = troff.mid(troff.indexOf(QStringLiteral(".SH OPTIONS")));
    QStringList accepted = longOptions(setupHelp(QStringLiteral("C")));
    // The two help options are in the help text but are not expected on the manual page.
    accepted.removeAll(QStringLiteral("help"));
    accepted.removeAll(QStringLiteral("help-all"));
    // Guards against a comparison of two empty lists, which would pass if the help could not be
    // read.
    QVERIFY(accepted.contains(QStringLiteral("sslrootcert")));
    QCOMPARE(longOptions(options), accepted);
    QStringList inSynopsis = longOptions(troff.left(troff.indexOf(QStringLiteral(".SH OPTIONS"))));
    QCOMPARE(inSynopsis, accepted);
}

// Runs without a GUI application object, so the test needs no display.
QTEST_GUILESS_MAIN(tst_setup)
#include "tst_setup.moc"
