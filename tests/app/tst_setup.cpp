#include "Md5Hex.h"
#include "Schema.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The setup tool as a script would run it: a new installation, a demo shop, and refusals.
class tst_setup : public QObject {
    Q_OBJECT
private slots:
    void makesAnInstallationThatOpens();
    void demoShopIsConsistent();
    void refuses_data();
    void refuses();

private:
    struct Run {
        int exitCode;
        QString output;
    };
    static Run setup(const QString& folder, const QStringList& args, const QByteArray& input);
};

tst_setup::Run tst_setup::setup(const QString& folder, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(SETUP_PROGRAM), QStringList{"--folder", folder} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

void tst_setup::makesAnInstallationThatOpens()
{
    QTemporaryDir dir;
    const Run run = setup(dir.path(), {"--admin", "店长", "--password-stdin"}, "  开店 1 \n");
    QCOMPARE(run.exitCode, 0);
    const Settings settings = Settings::load(QDir(dir.path()).filePath(Settings::fileName()));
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
    QCOMPARE(setup(dir.path(), {"--admin", "admin", "--password-stdin", "--demo"}, "pw\n").exitCode, 0);
    const Settings settings = Settings::load(QDir(dir.path()).filePath(Settings::fileName()));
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
    const ResultSet xiaoli = db.query(QStringLiteral("select mima, isguanli from admin where caozuoyuan = 'xiaoli'"));
    QCOMPARE(xiaoli.value(0, 0).toString(), Md5Hex(QStringLiteral("pw")));
    QCOMPARE(xiaoli.value(0, 1).toBool(), false);
}

void tst_setup::refuses_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("existing data file") << QStringList{"--admin", "a", "--password-stdin"} << QByteArray("pw\n")
                                        << true << "已存在";
    QTest::newRow("empty password") << QStringList{"--admin", "a", "--password-stdin"} << QByteArray("  \n")
                                    << false << "密码不能为空";
    QTest::newRow("name too long") << QStringList{"--admin", QString(21, u'a'), "--password-stdin"}
                                   << QByteArray("pw\n") << false << "1 到 20 个字符";
}

void tst_setup::refuses()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString dataFile = QDir(dir.path()).filePath(Settings::dataFileName());
    if (existing) {
        QFile f(dataFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the shop's years of figures");
    }
    const Run run = setup(dir.path(), args, input);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.output.contains(reason), qPrintable(run.output));
    QCOMPARE(QFile::exists(dataFile), existing);
    if (existing) {
        QFile f(dataFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the shop's years of figures"));
    }
}

QTEST_GUILESS_MAIN(tst_setup)
#include "tst_setup.moc"
