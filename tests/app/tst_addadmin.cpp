/*
 * Runs the setup program on a fresh demo shop to check that --add-admin adds an administrator and
 * turns down bad names, bad passwords and a folder without an installation. A data row gives the
 * arguments and the standard input; the tests then compare exit code, output and the files on
 * disk. Shop makes its installation in a temporary folder of its own, so rows share no state.
 */
#include "Installation.h"
#include "Operators.h"
#include "Schema.h"
#include "Settings.h"
#include "SetupProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A demo shop whose administrator "admin" has the password "pw".
struct Shop {
    // Deleted with its contents when the Shop goes, so a Database from open should go first, as
    // the order of the locals in the tests ensures.
    QTemporaryDir dir;
    Shop() { CreateInstallation(dir.path(), QStringLiteral("admin"), QStringLiteral("pw"), true); }
    QString dataFile() const { return QDir(dir.path()).filePath(Settings::dataFileName()); }
    QString settingsFile() const { return QDir(dir.path()).filePath(Settings::fileName()); }
    // Reads the key from the settings file at each call, so opening also shows that key and data
    // still match.
    Database open() const { return OpenDataFile(dataFile(), Settings::loadRequiringPassword(settingsFile()).databasePassword); }
};

} // namespace

// The setup tool's way back into an installation whose administrators cannot sign in.
class tst_addadmin : public QObject {
    Q_OBJECT
private slots:
    void addsAnAdministrator_data();
    void addsAnAdministrator();
    void refuses_data();
    void refuses();
};

void tst_addadmin::addsAnAdministrator_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    // The blanks around name and password are dropped, as the test signs in with "boss" and "新密码
    // 1"; the blank inside the password stays.
    QTest::newRow("password from standard input") << QStringList{"--add-admin", " boss ", "--password-stdin"}
                                                  << QByteArray(" 新密码 1 \n");
    // Without --password-stdin the password is read twice, hence two equal lines.
    QTest::newRow("password typed twice") << QStringList{"--add-admin", "boss"} << QByteArray("新密码 1\n新密码 1\n");
}

void tst_addadmin::addsAnAdministrator()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    Shop shop;
    const QByteArray settings = bytes(shop.settingsFile());
    const SetupRun run = RunSetup(shop.dir.path(), args, input);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.output.contains("已添加管理员 boss"), qPrintable(run.output));
    QVERIFY(!run.output.contains("新密码"));

    const Database db = shop.open();
    const auto boss = CheckCredentials(db, QStringLiteral("boss"), QStringLiteral("新密码 1"));
    QVERIFY(boss);
    QVERIFY(boss->isAdmin);
    // The old administrator still signs in and the 12 demo goods are still there, so the tool
    // added to the shop rather than making it anew.
    QVERIFY(CheckCredentials(db, QStringLiteral("admin"), QStringLiteral("pw")));
    QCOMPARE(db.query(QStringLiteral("select count(*) from Huopin")).value(0, 0).toInt(), 12);
    QCOMPARE(bytes(shop.settingsFile()), settings); // the key stays
}

void tst_addadmin::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("reason");
    // Whether the password prompt shows up in the output. Of these rows just the one with
    // differing passwords gets that far: a bad name or a missing installation is refused before
    // the prompt, and --password-stdin does not prompt.
    QTest::addColumn<bool>("asked");
    // Doubled in the rows where it would be typed, so the two entries agree and the refusal must
    // come from the name or the folder.
    const QByteArray pw("secret\n");
    QTest::newRow("name exists") << QStringList{"--add-admin", "admin"} << pw + pw << true << "已存在" << false;
    QTest::newRow("name exists in other case") << QStringList{"--add-admin", "ADMIN"} << pw + pw << true << "已存在"
                                               << false;
    QTest::newRow("name exists with blanks") << QStringList{"--add-admin", " xiaoli "} << pw + pw << true << "已存在"
                                             << false;
    QTest::newRow("passwords differ") << QStringList{"--add-admin", "boss"} << QByteArray("a\nb\n") << true
                                      << "不一致" << true;
    QTest::newRow("empty password") << QStringList{"--add-admin", "boss", "--password-stdin"} << QByteArray(" \n")
                                    << true << "密码不能为空" << false;
    // 21 characters, one more than the limit of 20 that the message names.
    QTest::newRow("name too long") << QStringList{"--add-admin", QString(21, u'a'), "--password-stdin"} << pw << true
                                   << "1 到 20 个字符" << false;
    QTest::newRow("name too long, password to be typed") << QStringList{"--add-admin", QString(21, u'a')} << pw + pw
                                                         << true << "1 到 20 个字符" << false;
    QTest::newRow("no installation") << QStringList{"--add-admin", "boss"} << pw + pw << false << "不存在" << false;
}

void tst_addadmin::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, installed);
    QFETCH(QString, reason);
    QFETCH(bool, asked);
    QTemporaryDir empty;
    Shop shop;
    // The shop is made even for the row without an installation, where the tool is pointed at the
    // empty folder instead.
    const QString folder = installed ? shop.dir.path() : empty.path();
    const QByteArray data = bytes(shop.dataFile());
    const SetupRun run = RunSetup(folder, args, input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(reason), qPrintable(run.output));
    QCOMPARE(run.output.contains("管理员密码: "), asked);
    QCOMPARE(bytes(shop.dataFile()), data);
    // A refusal must not leave a half-made installation behind in the empty folder.
    QVERIFY(QDir(empty.path()).isEmpty());
}

QTEST_GUILESS_MAIN(tst_addadmin)
#include "tst_addadmin.moc"
