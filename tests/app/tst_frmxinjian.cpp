/*
 * Drives the first-start window and the start-up search for a shop folder, using temporary folders
 * and a test shop that records message boxes. Window tests go through the FirstStart fixture: fill
 * the boxes, click, then compare the recorded boxes, the focus, the dialog's result and the files
 * written. Tests of FindOrMakeShop that need a user data folder point XDG_DATA_HOME at a temporary
 * one for the length of the call and check the ShopStart returned. The remaining ones write files
 * by hand or stop CreateInstallation midway, and ask IsFirstStart how the folder counts.
 */
#include "FirstStart.h"
#include "ModalWindows.h"
#include "Installation.h"
#include "Md5Hex.h"
#include "Schema.h"
#include "WindowDriver.h"
#include "frmxinjian.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

// The first start: the window's checks (nothing written on a refusal), the shop it makes,
// cancel, and which folders count as holding no shop yet.
class tst_frmxinjian : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void refuses_data();
    void refuses();
    void makesTheShop_data();
    void makesTheShop();
    void cancelLeavesNothing();
    void cancelledStartLeavesNoFolder_data();
    void cancelledStartLeavesNoFolder();
    void textsUseChinesePunctuation();
    void shopAppearedMeanwhileIsKept();
    void firstStart_data();
    void firstStart();
    void killedFirstStartIsOfferedAgain_data();
    void killedFirstStartIsOfferedAgain();
    void folderThatCannotBeMadeEndsTheStart_data();
    void folderThatCannotBeMadeEndsTheStart();
    void portableFolderIsTheShops();
    void portableShopWithoutItsKey_data();
    void portableShopWithoutItsKey();
};

namespace {

// The window over an empty shop folder.
struct FirstStart {
    FirstStart()
    {
        // Set before the window opens, since this is the folder the window makes its shop in.
        driver.shop.ctx.folder = empty.path();
        driver.open();
    }
    // Presses nothing, so each test picks its own button or key afterwards.
    void fill(const QString& name, const QString& password, const QString& again, bool demo = false)
    {
        driver.type("txtName", name);
        driver.type("txtPass", password);
        driver.type("txtRPass", again);
        driver.get<QCheckBox>("chkdemo")->setChecked(demo);
    }
    // Hidden files are listed too, so a leftover temporary file cannot go unnoticed. QDir sorts by
    // name, which lets tests compare whole lists.
    QStringList files() const { return QDir(empty.path()).entryList(QDir::Files | QDir::Hidden); }

    // Declared before driver, so it is made first and destroyed last: the folder outlives the
    // window that works in it.
    QTemporaryDir empty;
    WindowDriver<frmxinjian> driver;
};

// A failed check in here returns from this helper alone; the calling test is marked as failed but
// runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(content), content.size());
}

} // namespace

void tst_frmxinjian::refuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    // The box that must have the focus after the message, where the user corrects the entry.
    QTest::addColumn<QString>("focus");
    // The box is not empty, but a name of blanks alone counts as none.
    QTest::newRow("no name") << "   " << "pw" << "pw" << "用户名不能为空，请输入用户名。" << "txtName";
    QTest::newRow("no password") << "boss" << "" << "" << "密码不能为空，请输入密码。" << "txtPass";
    QTest::newRow("passwords differ") << "boss" << "pw1" << "pw2" << "您两次输入的密码不一致，请输入密码。"
                                      << "txtPass";
    // The two entries are compared as typed, before trimming: "pw" and "pw " differ, though both
    // would trim to "pw".
    QTest::newRow("differ in a trailing blank") << "boss" << "pw" << "pw " << "您两次输入的密码不一致，请输入密码。"
                                                << "txtPass";
    // One over the limit. The row with 16 characters in makesTheShop_data is the accepted side of
    // the same limit.
    QTest::newRow("17 characters") << "boss" << QString(17, u'a') << QString(17, u'a')
                                   << "密码要求输入1-16个字符，您的密码输入太长，请输入密码。" << "txtPass";
    // Equal and not empty as typed, so the messages above do not apply; it is refused because
    // trimming leaves nothing, and with a wording of its own.
    QTest::newRow("blanks alone") << "boss" << "   " << "   " << "管理员密码不能为空" << "txtPass";
}

void tst_frmxinjian::refuses()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    FirstStart start;
    start.fill(name, password, again);
    start.driver.click("cmdOK");
    const auto& shown = start.driver.shop.dialogs.shown;
    // Exactly one box: the first check that fails must end the attempt, without a second message
    // on top.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.last().text, message);
    QCOMPARE(shown.last().title, QStringLiteral("提示信息"));
    QCOMPARE(shown.last().icon, MessageIcon::Exclamation);
    QCOMPARE(start.driver.focused(), focus);
    // The window stays open for another try, and the folder is still empty.
    QVERIFY(start.driver.window().isVisible());
    QCOMPARE(start.files(), QStringList());
}

void tst_frmxinjian::makesTheShop_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("demo");
    // Rows expected in Huopin: a demo shop starts with 12 goods, an empty shop with none.
    QTest::addColumn<int>("goods");
    QTest::newRow("empty shop") << "开店 1" << false << 0;
    QTest::newRow("demo shop") << "pw" << true << 12;
    QTest::newRow("16 characters") << QString(16, u'p') << false << 0;
}

// A shop the program opens with the key the window made, signed in by the administrator typed.
void tst_frmxinjian::makesTheShop()
{
    QFETCH(QString, password);
    QFETCH(bool, demo);
    QFETCH(int, goods);
    FirstStart start;
    // Typed with blanks around it; the name stored in the table, checked below, must be 店长 without
    // them.
    start.fill(QStringLiteral("  店长 "), password, password, demo);
    start.driver.enter("txtRPass"); // Enter moves on to 确定
    QCOMPARE(start.driver.focused(), QStringLiteral("cmdOK"));
    start.driver.click("cmdOK");
    QCOMPARE(start.driver.shop.dialogs.shown.size(), 0);
    QCOMPARE(start.driver.window().result(), int(QDialog::Accepted));
    // The whole list is compared, so a temporary or journal file left beside the two would fail
    // here.
    QCOMPARE(start.files(), (QStringList{Settings::dataFileName(), Settings::fileName()}));
    const QString ini = QDir(start.empty.path()).filePath(Settings::fileName());
    // With the owner's read and write bits masked out nothing may remain, so group and others have
    // no access to the key or the data. Qt reports the current user's rights separately from the
    // owner's, hence the two User flags.
    for (const QString& file : {ini, QDir(start.empty.path()).filePath(Settings::dataFileName())})
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
    const Settings settings = Settings::loadRequiringPassword(ini);
    // 64 lower-case hex digits, which is 32 bytes.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(settings.databasePassword).hasMatch());
    // Opens the data file with the key just read from the settings file, which shows that the two
    // belong together.
    const Database db = OpenDataFile(QDir(start.empty.path()).filePath(Settings::dataFileName()),
                                     settings.databasePassword);
    // Selects administrators alone, so ordinary operators in the demo data do not upset the count
    // of one.
    const ResultSet admins = db.query(QStringLiteral("select caozuoyuan, mima, isguanli from admin where isguanli"));
    QCOMPARE(admins.recordCount(), 1);
    QCOMPARE(admins.value(0, 0).toString(), QStringLiteral("店长"));
    // The table holds the MD5 hex of the trimmed password, not the password itself.
    QCOMPARE(admins.value(0, 1).toString(), Md5Hex(password.trimmed()));
    QCOMPARE(db.query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt(), goods);
    QVERIFY(!IsFirstStart(start.empty.path()));
}

void tst_frmxinjian::cancelLeavesNothing()
{
    FirstStart start;
    // The entries are valid, so the folder stays empty because of the cancel and not because a
    // check refused them.
    start.fill(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("pw"));
    start.driver.click("cmdCancel");
    QCOMPARE(start.driver.window().result(), int(QDialog::Rejected));
    QVERIFY(!start.driver.window().isVisible());
    QCOMPARE(start.files(), QStringList());
    QVERIFY(IsFirstStart(start.empty.path()));
}

// Cancelling the first start takes away the data folder it made for the shop, so the next
// start (or an old shop copied in) finds things as they were; a folder that was there stays.
void tst_frmxinjian::cancelledStartLeavesNoFolder_data()
{
    QTest::addColumn<bool>("thereBefore");
    QTest::newRow("made for the window") << false;
    QTest::newRow("there before") << true;
}

void tst_frmxinjian::cancelledStartLeavesNoFolder()
{
    QFETCH(bool, thereBefore);
    QTemporaryDir program;
    QTemporaryDir home;
    const QString folder = QDir(home.path()).filePath(QStringLiteral("Kestrova"));
    if (thereBefore)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Kestrova")));
    // On Linux Qt builds the user's data folder from XDG_DATA_HOME and the application's name, so
    // both must be set before FindOrMakeShop runs. The variable is unset right after the call, to
    // keep it from later tests.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    TestShop shop;
    bool shown = false;
    // Arranged before the call, because FindOrMakeShop does not return while its modal window is
    // open; the click on cmdCancel is what lets it go on.
    WhenModalOpens<frmxinjian>([&](frmxinjian& window) {
        shown = true;
        window.findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    });
    const ShopStart result = FindOrMakeShop(shop.ctx, program.path());
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(shown);
    QCOMPARE(result, ShopStart::Cancelled);
    QCOMPARE(QFileInfo::exists(folder), thereBefore);
}

// Chinese text takes Chinese punctuation: no ASCII comma, colon, semicolon or bracket
// beside a Chinese character, and the name's caption says what its refusal says.
void tst_frmxinjian::textsUseChinesePunctuation()
{
    FirstStart start;
    QStringList texts;
    for (const QLabel* label : start.driver.window().findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : start.driver.window().findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QGroupBox* frame : start.driver.window().findChildren<QGroupBox*>())
        texts << frame->title();
    // Finds a Chinese character and an ASCII mark next to each other in either order, with at most
    // one blank between: "用户名:" matches, "用户名：" with the full-width colon does not.
    static const QRegularExpression ascii(QStringLiteral("[\\x{4e00}-\\x{9fff}] ?[,:;()]|[,:;()] ?[\\x{4e00}-\\x{9fff}]"));
    for (const QString& text : texts)
        QVERIFY2(!ascii.match(text).hasMatch(), qPrintable(text));
    // Without its full-width colon the caption is the bare name of the field. Clicking cmdOK with
    // the boxes still empty brings up the refusal for the name, which must contain those same
    // words.
    const QString caption = start.driver.get<QLabel>("Label2")->text().remove(u'：');
    start.driver.click("cmdOK");
    QVERIFY2(start.driver.shop.dialogs.lastText().contains(caption), qPrintable(start.driver.shop.dialogs.lastText()));
}

// A data file that turned up while the window was open (a second copy of the program made
// one) is never replaced: the failure is shown and the window stays.
void tst_frmxinjian::shopAppearedMeanwhileIsKept()
{
    FirstStart start;
    const QString data = QDir(start.empty.path()).filePath(Settings::dataFileName());
    // Written after the fixture has opened its window, so the file was not there when the window
    // came up.
    writeFile(data, "the other start's shop");
    start.fill(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("pw"));
    start.driver.click("cmdOK");
    QCOMPARE(start.driver.shop.dialogs.shown.size(), 1);
    // A different title from the 提示信息 of refused entries, which tells a failure to make the shop
    // from a mistake in the boxes.
    QCOMPARE(start.driver.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QVERIFY(start.driver.window().isVisible());
    // No settings file may appear either: a new key beside someone else's data file would not open
    // it.
    QCOMPARE(start.files(), QStringList{Settings::dataFileName()});
    QFile f(data);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("the other start's shop"));
}

void tst_frmxinjian::firstStart_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("first");
    QTest::newRow("empty folder") << QStringList{} << true;
    QTest::newRow("a whole shop") << QStringList{"config.dll", "kestrova.ini"} << false;
    QTest::newRow("data file without its key") << QStringList{"config.dll"} << false;
    QTest::newRow("key without its data file") << QStringList{"kestrova.ini"} << false;
    // What follows the colon is not part of the file name; it tells firstStart to write the
    // settings file without a key.
    QTest::newRow("settings without a key") << QStringList{"kestrova.ini:nokey"} << false;
    // The planted data file is plain text, so the key cannot open it. That sets this pair apart
    // from a setup killed midway, which must count as a first start again.
    QTest::newRow("a key beside a data file it does not open")
        << QStringList{"kestrova.ini", "config.dll.new"} << false;
}

void tst_frmxinjian::firstStart()
{
    QFETCH(QStringList, files);
    QFETCH(bool, first);
    QTemporaryDir dir;
    for (const QString& f : files) {
        // "kestrova.ini:nokey" gives the name kestrova.ini and sets noKey; an entry without a
        // colon comes through whole.
        const QString name = f.section(u':', 0, 0);
        const bool noKey = f.endsWith(QStringLiteral(":nokey"));
        // Just a settings file without the mark gets the key. The second text makes settings
        // without a key, and is mere filler in the data files.
        writeFile(QDir(dir.path()).filePath(name),
                  name == Settings::fileName() && !noKey ? "[General]\ndatabasePassword=the shop's key\n"
                                                         : "[General]\nhomePageAddress=https://shop.example/\n");
    }
    QCOMPARE(IsFirstStart(dir.path()), first);
}

void tst_frmxinjian::killedFirstStartIsOfferedAgain_data()
{
    QTest::addColumn<QString>("step");
    // These must match the step names CreateInstallation reports; with a name it never reports,
    // the setup would finish and run into the QFAIL.
    for (const char* step : {"tables filled", "data file written", "settings file written", "settings file in place"})
        QTest::newRow(step) << step;
}

// A first start killed at any step leaves no shop: the next start offers the window again,
// and the window then makes the shop.
void tst_frmxinjian::killedFirstStartIsOfferedAgain()
{
    QFETCH(QString, step);
    // Thrown from the step callback to break off the setup at the chosen step. A type local to
    // this test cannot be mistaken for an error of the setup itself.
    struct Killed {};
    FirstStart start;
    try {
        CreateInstallation(start.empty.path(), QStringLiteral("boss"), QStringLiteral("pw"), false,
                           [&](const char* at) {
                               if (step == QLatin1String(at))
                                   throw Killed{};
                           });
        QFAIL("the setup was not stopped");
    } catch (const Killed&) {
    }
    // At none of the four steps may the data file have its final name yet, since that file rules
    // out a first start.
    QVERIFY(!QFileInfo::exists(QDir(start.empty.path()).filePath(Settings::dataFileName())));
    QVERIFY(IsFirstStart(start.empty.path()));
    // A password other than the broken-off attempt's, so the last check proves that the shop on
    // disk is the second one.
    start.fill(QStringLiteral("boss"), QStringLiteral("pw2"), QStringLiteral("pw2"));
    start.driver.click("cmdOK");
    QCOMPARE(start.driver.shop.dialogs.texts(), QStringList());
    QCOMPARE(start.driver.window().result(), int(QDialog::Accepted));
    AppContext ctx;
    ctx.folder = start.empty.path();
    ctx.openDataFolder();
    QCOMPARE(ctx.database().query(QStringLiteral("select mima from admin")).value(0, 0).toString(),
             Md5Hex(QStringLiteral("pw2")));
}

void tst_frmxinjian::folderThatCannotBeMadeEndsTheStart_data()
{
    QTest::addColumn<QString>("inTheWay");
    QTest::newRow("a file in the folder's place") << "Kestrova";
    QTest::newRow("a file in place of a parent") << "";
}

// The shop's folder cannot be made: one box naming it, no window, and start-up ends.
void tst_frmxinjian::folderThatCannotBeMadeEndsTheStart()
{
    QFETCH(QString, inTheWay);
    QTemporaryDir program;
    QTemporaryDir home;
    const QString file = QDir(home.path()).filePath(QStringLiteral("data"));
    // An empty inTheWay puts a plain file where the data home should be, so no folder can be made
    // below it. Otherwise the data home is a real folder, and a file named Kestrova takes the
    // place of the shop's folder.
    const QString dataHome = inTheWay.isEmpty() ? file : home.path();
    writeFile(inTheWay.isEmpty() ? file : QDir(home.path()).filePath(inTheWay), "in the way");
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    TestShop shop;
    // Nothing here would close a window, so the call has to fail without opening one.
    QCOMPARE(FindOrMakeShop(shop.ctx, program.path()), ShopStart::Failed);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    // In both rows the folder that was wanted is Kestrova inside dataHome, and the box must name
    // that path.
    QVERIFY2(shop.dialogs.lastText().contains(QDir(dataHome).filePath(QStringLiteral("Kestrova"))),
             qPrintable(shop.dialogs.lastText()));
}

// A program folder with its settings file is the shop's, as it was before the user's data
// folder existed; a shop made there by the setup tool opens as before.
void tst_frmxinjian::portableFolderIsTheShops()
{
    QTemporaryDir program;
    CreateInstallation(program.path(), QStringLiteral("boss"), QStringLiteral("pw"), false);
    TestShop shop;
    // The program folder already holds a whole shop, so it is taken as it stands, with no window
    // and no box.
    QCOMPARE(FindOrMakeShop(shop.ctx, program.path()), ShopStart::Ready);
    QCOMPARE(shop.ctx.folder, program.path());
    QCOMPARE(shop.dialogs.shown.size(), 0);
    shop.ctx.openDataFolder();
    QCOMPARE(shop.ctx.database().query(QStringLiteral("select caozuoyuan from admin")).value(0, 0).toString(),
             QStringLiteral("boss"));
}

void tst_frmxinjian::portableShopWithoutItsKey_data()
{
    QTest::addColumn<QString>("left"); // beside the program, its settings file lost
    QTest::newRow("the data file") << "config.dll";
    QTest::newRow("the copy a restore kept") << "config-before-restore.baf";
    QTest::newRow("a backup") << "2026-12-01.baf";
    QTest::newRow("a backup in the backups folder") << "backups/kestrova-20261201-120000.baf";
}

// A portable shop whose settings file is lost is never passed over for an empty new shop
// in the user's data folder: the start ends saying which key is missing, and where.
void tst_frmxinjian::portableShopWithoutItsKey()
{
    QFETCH(QString, left);
    QTemporaryDir program;
    QTemporaryDir home;
    const QString file = QDir(program.path()).filePath(left);
    // Needed for the row with a backups subfolder; in the other rows the folder exists already and
    // mkpath simply succeeds.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    writeFile(file, "the shop's data");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    TestShop shop;
    QTimer newShopOffered; // fires only inside the window's own event loop, and closes it
    QObject::connect(&newShopOffered, &QTimer::timeout, [] { QApplication::activeModalWidget()->close(); });
    // Without the timer a window offered by mistake would keep the test waiting for good; closed
    // by it, the call returns and the checks below can report the mistake.
    newShopOffered.start(0);
    QCOMPARE(FindOrMakeShop(shop.ctx, program.path()), ShopStart::Failed);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    const QString text = shop.dialogs.lastText();
    // The box must give the full path of the lost settings file, in the platform's own separators.
    QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(program.path()).filePath(Settings::fileName()))), qPrintable(text));
    // The file that gave the shop away is named as well, so the user can tell what was found.
    QVERIFY2(text.contains(left), qPrintable(text));
    // Not even an empty shop folder may have been made in the user's data folder.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(tst_frmxinjian)
#include "tst_frmxinjian.moc"
