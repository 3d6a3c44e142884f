#include "DbError.h"
#include "Startup.h"
#include "Installation.h"
#include "Schema.h"
#include "TestShop.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Start-up: every failure is one "Kestrova" box with the reason, and no sign-in follows.
class tst_startup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test, so the whole class works under one locale.
    void initTestCase() { PinTestLocale(); }
    void failures_data();
    void failures();
    void successRunsTheStepsInOrder();
    void loginLeftIsNoFailure();
    void settingsValuesAsWritten_data();
    void settingsValuesAsWritten();
    void closedDatabaseIsAnEngineFailure();
    void settingsFileIsOwnerOnly();
    void installationRefusesToOverwrite();
};

namespace {

// What one start-up run left behind: its result and the names of the steps it reached, in order.
struct Outcome {
    StartupOutcome result = StartupOutcome::Failed;
    QStringList steps;
};

// Runs the start-up on folder with a sign-in step that only notes "login" and answers signIn. The
// step writes into the local out by reference, which works because RunStartup is called before out
// is returned. The caller sets ctx.dialogs beforehand, since only the folder is filled in here.
Outcome start(AppContext& ctx, const QString& folder, bool signIn = true)
{
    Outcome out;
    const StartupSteps steps{[&](AppContext&) {
        out.steps << "login";
        return signIn;
    }};
    ctx.folder = folder;
    out.result = RunStartup(ctx, steps);
    return out;
}

// The shop's files as an ordinary user of the computer finds them: an administrator of the
// system (root, as in CI) writes whatever the modes say, so while one lives the test acts as
// the user nobody, who then owns the shop's folder and files.
class ShopUser {
public:
    // Without root nothing is changed and acting_ stays false, so the destructor has nothing to
    // undo. With root, the entries and then the folder change owner first and the user is switched
    // last, because giving files away needs root. Only the folder's direct entries are covered, so
    // files a test prepares must exist before this object is built.
    explicit ShopUser(const QString& folder)
    {
#ifdef Q_OS_UNIX
        if (::geteuid() != 0)
            return;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY(::chown(QFile::encodeName(dir.filePath(name)).constData(), nobody, nobody) == 0);
        QVERIFY(::chown(QFile::encodeName(folder).constData(), nobody, nobody) == 0);
        // Only the effective user changes. The real user is still root, which is what lets the
        // destructor switch back.
        QVERIFY(::seteuid(nobody) == 0);
        acting_ = true;
#else
        Q_UNUSED(folder);
#endif
    }
    // A copy would switch back to root a second time, and the first of the two to be destroyed
    // would end the other's stay as nobody early.
    ShopUser(const ShopUser&) = delete;
    ShopUser& operator=(const ShopUser&) = delete;
    ~ShopUser()
    {
#ifdef Q_OS_UNIX
        // Aborts the whole run, because the tests that follow would otherwise go on as nobody.
        if (acting_ && ::seteuid(0) != 0)
            qFatal("cannot act as root again");
#endif
    }

private:
    // Used both as the user and as the group in chown.
    static constexpr unsigned nobody = 65534;
    bool acting_ = false;
};

// Replaces the whole content of the file. The bytes are flushed when f is destroyed on return, so
// the caller can read them by path straight away. A failed QVERIFY returns from this helper only.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that is missing or cannot be opened gives an empty array. The before and after comparison
// in failures() therefore also works for rows without a data file: both sides are empty unless the
// start created one with content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void tst_startup::failures_data()
{
    // The fault text is matched by failures(), by whole string, by prefix or by suffix, so a
    // changed spelling here must be changed there too. The reason is a piece of text the box has
    // to contain.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("nextStep"); // one half of a shop lost: what to do, where to read more
    QTest::newRow("no data file") << "no data file" << "改名为 config.dll" << true;
    // This reason is shared by three rows and also switches on the extra check at the end of
    // failures(), where the engine's own words must follow the advice.
    QTest::newRow("wrong password") << "wrong password" << "同一套安装" << false;
    QTest::newRow("foreign data file") << "foreign data file" << "同一套安装" << false;
    QTest::newRow("damaged data file") << "damaged data file" << "同一套安装" << false;
    QTest::newRow("empty database") << "empty database" << "没有本系统的数据表" << false;
    QTest::newRow("newer schema") << "newer schema" << "较新版本" << false;
    QTest::newRow("far newer schema") << "far newer schema" << "较新版本" << false;
    QTest::newRow("negative schema version") << "negative schema version" << "不是 Kestrova 写下的版本" << false;
    QTest::newRow("most negative schema version") << "most negative schema version" << "不是 Kestrova 写下的版本"
                                                  << false;
    QTest::newRow("no settings file") << "no settings file" << "与备份一起保存的那份 kestrova.ini" << true;
    QTest::newRow("settings without password") << "settings without password" << "没有数据库密码" << false;
    QTest::newRow("settings is a folder") << "settings is a folder" << "无法读取设置文件" << false;
    // The fault is "server", not the row's title. The expected text is the socket path, so the box
    // must speak of the server and not of the data file that is gone.
    QTest::newRow("a server named, no data file") << "server" << "/nonexistent/kestrova-socket" << false;
    // Two faults at once: the prefix removes the data file and the suffix puts a folder in place
    // of the settings. The unreadable settings must be the reason given, without the advice for a
    // lost data file.
    QTest::newRow("no data file, settings unreadable")
        << "no data file, settings is a folder" << "无法读取设置文件" << false;
#ifdef Q_OS_UNIX
    // These rows rest on Unix permission bits. The reason includes the temporary path, so the box
    // must name the actual location.
    QTest::newRow("read-only data file") << "read-only data file" << "数据文件 " + QDir::tempPath() << false;
    QTest::newRow("read-only folder") << "read-only folder" << "所在的文件夹 " + QDir::tempPath() << false;
#endif
}

void tst_startup::failures()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    QFETCH(bool, nextStep);
    TestShop shop;
    // Kept from the healthy shop, to open or create databases below and to check that the box
    // never shows it.
    const QString password = shop.ctx.settings.databasePassword;
    // Drops the shop's own database before its files are removed, overwritten or opened anew.
    shop.ctx.db.reset();
    const QDir dir(shop.folder());
    const QString ini = dir.filePath(Settings::fileName());
    if (fault.startsWith(u"no data file"))
        QVERIFY(QFile::remove(dir.filePath(Settings::dataFileName())));
    if (fault == u"wrong password") {
        // Only the password in the settings changes. The data file stays encrypted with the old
        // one, so the two no longer belong together.
        Settings s = Settings::loadRequiringPassword(ini);
        s.databasePassword = QStringLiteral("not-the-key");
        s.save(ini);
    }
    if (fault == u"foreign data file")
        writeFile(dir.filePath(Settings::dataFileName()), "just some text, not a database");
    if (fault == u"damaged data file") {
        // ReadWrite does not truncate, so just the first 64 bytes are overwritten and the file
        // keeps its length.
        QFile f(dir.filePath(Settings::dataFileName()));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(64, '\x5a')); // the first page's salt and header: nothing decrypts any more
    }
    if (fault == u"empty database") {
        QVERIFY(QFile::remove(dir.filePath(Settings::dataFileName())));
        // Created with the password from the settings, so it opens normally and only the missing
        // tables can be the reason for refusal.
        Database::create(dir.filePath(Settings::dataFileName()), password);
    }
    // SQLite keeps user_version as a signed 32-bit number, so the rows reach both ends of that
    // range. Writing -2147483647 - 1 yields -2147483648 without the literal 2147483648, which does
    // not fit a 32-bit int.
    const QHash<QString, qint64> versions = {{QStringLiteral("newer schema"), SchemaVersion + 1},
                                             {QStringLiteral("far newer schema"), 2147483647},
                                             {QStringLiteral("negative schema version"), -1},
                                             {QStringLiteral("most negative schema version"), -2147483647 - 1}};
    if (versions.contains(fault)) {
        // db ends with this block, so the new version is written and the database closed before
        // the file's bytes are taken below.
        Database db = Database::open(dir.filePath(Settings::dataFileName()), password);
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(versions[fault]));
    }
    if (fault == u"server") {
        QVERIFY(QFile::remove(dir.filePath(Settings::dataFileName())));
        writeFile(ini, "[General]\ndatabasePassword=pw\ndatabaseServer=/nonexistent/kestrova-socket\n");
    }
    // Taken after the faults that alter the data file and before the start, so a later difference
    // comes from the start itself.
    const QByteArray dataBefore = fileBytes(dir.filePath(Settings::dataFileName()));
    if (fault == u"no settings file")
        QVERIFY(QFile::remove(ini));
    if (fault == u"settings without password")
        writeFile(ini, "[General]\nnotepadPath=/bin/true\n");
    if (fault.endsWith(u"settings is a folder")) {
        QVERIFY(QFile::remove(ini));
        QVERIFY(dir.mkdir(Settings::fileName()));
    }

    const QString dataFile = dir.filePath(Settings::dataFileName());
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (fault == u"read-only data file")
        QVERIFY(QFile::setPermissions(dataFile, readOnly));
    // Remembered so that the folder can be made writable again after the run.
    const auto folderAsItWas = QFile::permissions(shop.folder());
    // The execute bits keep the files inside reachable; what the folder refuses is creating,
    // renaming or removing entries.
    if (fault == u"read-only folder")
        QVERIFY(QFile::setPermissions(shop.folder(), readOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    // A new context rather than shop.ctx, so the start has to load the settings and open the
    // database by itself. The shop's dialogs record the boxes.
    AppContext ctx;
    ctx.dialogs = &shop.dialogs;
    ctx.launcher = &shop.launcher;
    Outcome out;
    {
        // Lives just for the start, after all faults are in place, so that the checks below run as
        // the original user again.
        const ShopUser user(shop.folder());
        out = start(ctx, shop.folder());
    }
    // Comes before the checks because a failing one returns at once and would leave the folder
    // read-only.
    QFile::setPermissions(shop.folder(), folderAsItWas);
    QCOMPARE(out.result, StartupOutcome::Failed);
    QVERIFY(out.steps.isEmpty());
    QCOMPARE(shop.dialogs.shown.size(), 1);
    const auto& box = shop.dialogs.shown.first();
    QCOMPARE(box.title, QStringLiteral("Kestrova"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    if (nextStep)
        QVERIFY2(box.text.contains(shop.folder()) && box.text.contains(QStringLiteral("README")), qPrintable(box.text));
    QVERIFY(!box.text.contains(password));
    QVERIFY(fileBytes(dir.filePath(Settings::dataFileName())) == dataBefore); // a refused start changes nothing
    // The engine's own English, whatever its version says, comes after a sentence that
    // tells the shop what to check.
    if (reason == u"同一套安装")
        QVERIFY2(box.text.contains(QStringLiteral("kestrova.ini")) && box.text.contains(QStringLiteral("没有任何改动"))
                     && !box.text.trimmed().endsWith(QStringLiteral("没有任何改动。")),
                 qPrintable(box.text));
}

// The files are in order and the sign-in answers false. That must give LoginLeft rather than
// Failed, and no box.
void tst_startup::loginLeftIsNoFailure()
{
    TestShop shop;
    shop.ctx.db.reset();
    AppContext ctx;
    ctx.dialogs = &shop.dialogs;
    const Outcome out = start(ctx, shop.folder(), false);
    QCOMPARE(out.result, StartupOutcome::LoginLeft);
    QVERIFY(shop.dialogs.shown.isEmpty());
}

void tst_startup::settingsValuesAsWritten_data()
{
    // The raw line goes into the settings file after the password. The other two columns are the
    // values expected back, and a key the line does not set is expected to have its default.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("homePage");
    QTest::addColumn<QString>("contact");
    const Settings defaults = Settings::defaults();
    // The escaped bytes are 电话 in UTF-8. The comma has to stay inside one value and not split it.
    QTest::newRow("contact with a comma")
        << QByteArray("makerContact=QQ: 12345, \xe7\x94\xb5\xe8\xaf\x9d: 678") << defaults.homePageAddress
        << QStringLiteral("QQ: 12345, 电话: 678");
    QTest::newRow("the shop's own home page") << QByteArray("homePageAddress=https://shop.example/")
                                              << QStringLiteral("https://shop.example/") << defaults.makerContact;
    // A key that is present but empty means no home page and must not fall back to the default.
    QTest::newRow("no home page") << QByteArray("homePageAddress=") << QString() << defaults.makerContact;
    // Earlier builds wrote these made-up details into every new file.
    QTest::newRow("old made-up home page") << QByteArray("homePageAddress=https://kestrova.example.com/")
                                           << defaults.homePageAddress << defaults.makerContact;
    QTest::newRow("old made-up contact")
        << QByteArray("makerContact=\xe7\x94\xb5\xe5\xad\x90\xe9\x82\xae\xe4\xbb\xb6: support@kestrova.example.com")
        << defaults.homePageAddress << defaults.makerContact;
}

void tst_startup::settingsValuesAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, homePage);
    QFETCH(QString, contact);
    TestShop shop;
    const QString ini = QDir(shop.folder()).filePath(Settings::fileName());
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[General]\ndatabasePassword=" + shop.ctx.settings.databasePassword.toLatin1() + "\n" + line + "\n");
    // Flushes the buffered text before the settings are read through the path.
    f.close();
    const Settings read = Settings::loadRequiringPassword(ini);
    QCOMPARE(read.homePageAddress, homePage);
    QCOMPARE(read.makerContact, contact);
}

// Asking for the database while it is closed must throw a DbError, which callers can catch, and
// reopening must bring the same shop's data back.
void tst_startup::closedDatabaseIsAnEngineFailure()
{
    TestShop shop;
    shop.ctx.closeDatabase();
    QVERIFY_THROWS_EXCEPTION(DbError, shop.ctx.database());
    shop.ctx.reopenDatabase();
    QCOMPARE(shop.scalar(QStringLiteral("select caozuoyuan from admin")).toString(), QStringLiteral("admin"));
}

// An undamaged shop gives SignedIn, exactly one "login" and no box. The query at the end shows
// that the start left an open database in a context that had none.
void tst_startup::successRunsTheStepsInOrder()
{
    TestShop shop;
    shop.ctx.db.reset();
    AppContext ctx;
    ctx.dialogs = &shop.dialogs;
    const Outcome out = start(ctx, shop.folder());
    QCOMPARE(out.result, StartupOutcome::SignedIn);
    QCOMPARE(out.steps, QStringList{"login"});
    QVERIFY(shop.dialogs.shown.isEmpty());
    QCOMPARE(ctx.database().query(QStringLiteral("select caozuoyuan from admin")).value(0, 0).toString(),
             QStringLiteral("admin"));
}

void tst_startup::settingsFileIsOwnerOnly()
{
    TestShop shop;
    const auto perms = QFile::permissions(QDir(shop.folder()).filePath(Settings::fileName()));
    // Qt also reports the current user's rights, which repeat the owner's here, so they are masked
    // out. What is left must be exactly the owner's read and write, which rules out execute bits
    // as well.
    QCOMPARE(perms & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    QCOMPARE(shop.ctx.settings.databasePassword.size(), 64);
    TestShop other;
    // Two shops made the same way must differ in their password, so it cannot be a fixed value.
    QVERIFY(other.ctx.settings.databasePassword != shop.ctx.settings.databasePassword);
}

void tst_startup::installationRefusesToOverwrite()
{
    TestShop shop(true);
    const QString dataFile = QDir(shop.folder()).filePath(Settings::dataFileName());
    // Noted before the refused attempt. The unchanged size and the 12 records afterwards together
    // show that the existing data file was left in place.
    const qint64 size = QFileInfo(dataFile).size();
    QVERIFY_THROWS_EXCEPTION(SetupRefusal, CreateInstallation(shop.folder(), "admin", "pw", false));
    QCOMPARE(QFileInfo(dataFile).size(), size);
    // The demo shop is still whole and opens with the password kept in the settings.
    QCOMPARE(shop.db().query(QStringLiteral("select * from Huopin")).recordCount(), 12);
}

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
