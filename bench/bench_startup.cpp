// bench_startup: from the start of the program to the first paint of the login window,
// beside opening the data file alone, each in a fresh process as the shop starts it.
// Usage: bench_startup [--rounds R]   (default 9; uses the platform the environment names)
//
// Two installations are compared: one whose key is used raw (as the setup tool now makes
// it) and one keyed by a passphrase (the engine derives the key, as every file was before).
// Rounds alternate the four runs. A third installation is made the old way with a 64-hex
// key and started once: its first start re-keys the file.
#include "AppContext.h"
#include "sqlcipher/CipherForm.h"
#include "Database.h"
#include "DbError.h"
#include "Installation.h"
#include "Locale.h"
#include "Md5Hex.h"
#include "Schema.h"
#include "Settings.h"
#include "Startup.h"
#include "frmlogin.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock; // one clock for every process of the machine

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The login window as the program shows it; the time of its first paint is noted and
// the window closed, which ends the start without a sign-in.
class FirstPaint : public QObject {
public:
    long long at = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at == 0) {
            at = nowNs();
            QTimer::singleShot(0, static_cast<QDialog*>(watched), &QDialog::reject);
        }
        return false;
    }
};

// Child: "open" opens the data file alone; "start" runs the program's start-up to the
// login window. Prints the moment it finished and the time since main began.
// The engine alone, told the file's form: what an opening costs without trying forms.
int exactOpening(const QString& folder, CipherForm form)
{
    const QDir dir(folder);
    const Settings settings = Settings::loadRequiringPassword(dir.filePath(Settings::fileName()));
    const QByteArray key = "x'" + settings.databasePassword.toLatin1() + "'";
    const QByteArray file = dir.filePath(Settings::dataFileName()).toUtf8();
    const long long before = nowNs();
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, key.constData(), int(key.size()));
    ApplyCipherForm(db, form);
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    const long long after = nowNs();
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        return 1;
    std::printf("%lld 0 %lld 0 0 0 0 0\n", after, after - before);
    return 0;
}

int child(const QString& mode, const QString& folder, long long mainAt)
{
    if (mode == u"exact-new")
        return exactOpening(folder, NewFileForm);
    if (mode == u"exact-older")
        return exactOpening(folder, CipherForm::Version3);
    if (mode == u"open") {
        const QDir dir(folder);
        const Settings settings = Settings::loadRequiringPassword(dir.filePath(Settings::fileName()));
        const long long before = nowNs();
        const Database db = OpenDataFile(dir.filePath(Settings::dataFileName()), settings.databasePassword);
        const long long after = nowNs();
        std::printf("%lld %lld %lld 0 0 0 0 0\n", after, after - mainAt, after - before);
        return 0;
    }
    int argc = 1;
    char name[] = "kestrova";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const long long appAt = nowNs();
    UseChinese(app);
    const long long chineseAt = nowNs();
    long long openedAt = 0;
    long long builtAt = 0;
    QtDialogs dialogs;
    DesktopLauncher launcher;
    AppContext ctx;
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
    FirstPaint paint;
    const auto signIn = [&](AppContext& c) {
        openedAt = nowNs();
        frmlogin window(c);
        builtAt = nowNs();
        window.installEventFilter(&paint);
        return window.exec() == QDialog::Accepted;
    };
    ctx.folder = folder;
    RunStartup(ctx, {signIn});
    if (paint.at == 0)
        return 1;
    std::printf("%lld %lld 0 %lld %lld %lld %lld %lld\n", paint.at, paint.at - mainAt, appAt - mainAt,
                chineseAt - appAt, openedAt - chineseAt, builtAt - openedAt, paint.at - builtAt);
    return 0;
}

struct Run {
    double fromSpawn = 0; // ms, process start to the end of the step
    double fromMain = 0; // ms, main() to the end of the step
    double open = 0; // ms, the opening alone ("open" runs)
    double application = 0; // ms, main() to the application object made
    double chinese = 0; // ms, translations and locale
    double connect = 0; // ms, settings, data file, sort options
    double built = 0; // ms, the login window made
    double shown = 0; // ms, login window made to its first paint
};

Run runChild(const QString& mode, const QString& folder)
{
    QProcess process;
    const long long spawn = nowNs();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, folder});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw DbError(QStringLiteral("%1 run failed: %2").arg(mode, QString::fromLocal8Bit(process.readAllStandardError())));
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 8)
        throw DbError(QStringLiteral("%1 run printed no figures").arg(mode));
    const auto ms = [&](int i) { return figures[i].toDouble() / 1e6; };
    return {double(figures[0].toLongLong() - spawn) / 1e6, ms(1), ms(2), ms(3), ms(4), ms(5), ms(6), ms(7)};
}

// A data file keyed by passphrase, and the settings that name it.
void passphraseInstallation(const QString& folder, const QString& passphrase)
{
    {
        Database db = Database::create(QDir(folder).filePath(Settings::dataFileName()), passphrase);
        CreateSchema(db);
        db.exec(QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values ('admin', ?, 1)"),
                {Md5Hex(QStringLiteral("pw"))});
    }
    Settings settings = Settings::defaults();
    settings.databasePassword = passphrase;
    settings.save(QDir(folder).filePath(Settings::fileName()));
}

// As the setup tool made it before keys were used raw: 64 hex digits as a passphrase.
void oldInstallation(const QString& folder)
{
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    passphraseInstallation(folder, QStringLiteral("temporary passphrase"));
    sqlite3* db = nullptr;
    const QByteArray file = QDir(folder).filePath(Settings::dataFileName()).toUtf8();
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_key(db, "temporary passphrase", 20);
    ApplyCipherForm(db, NewFileForm);
    sqlite3_rekey(db, hex.toLatin1().constData(), int(hex.size()));
    sqlite3_close(db);
    Settings settings = Settings::loadRequiringPassword(QDir(folder).filePath(Settings::fileName()));
    settings.databasePassword = hex;
    settings.save(QDir(folder).filePath(Settings::fileName()));
}

// As installations made before new files got 4 KiB pages: the 3.x format, 1 KiB pages.
void olderPagesInstallation(const QString& folder)
{
    const QString hex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
    const QString file = QDir(folder).filePath(Settings::dataFileName());
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const QByteArray key = "x'" + hex.toLatin1() + "'";
    sqlite3_key(db, key.constData(), int(key.size()));
    ApplyCipherForm(db, CipherForm::Version3);
    sqlite3_exec(db, "create table made (x); drop table made", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    {
        Database made = Database::open(file, hex);
        CreateSchema(made);
        made.exec(QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values ('admin', ?, 1)"),
                  {Md5Hex(QStringLiteral("pw"))});
    }
    Settings settings = Settings::defaults();
    settings.databasePassword = hex;
    settings.save(QDir(folder).filePath(Settings::fileName()));
}

class Samples {
public:
    void add(double v) { values_.push_back(v); }
    void print(const char* what) const
    {
        std::vector<double> s = values_;
        std::sort(s.begin(), s.end());
        const double median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
        std::printf("  %-52s %7.1f ms  (%.1f – %.1f)\n", what, median, s.front(), s.back());
    }

private:
    std::vector<double> values_;
};

int parent(int rounds)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("raw"));
    const QString derived = dir.filePath(QStringLiteral("derived"));
    const QString old = dir.filePath(QStringLiteral("old"));
    const QString olderPages = dir.filePath(QStringLiteral("older-pages"));
    for (const QString& f : {raw, derived, old, olderPages})
        QDir().mkpath(f);
    CreateInstallation(raw, QStringLiteral("admin"), QStringLiteral("pw"), false);
    passphraseInstallation(derived, QStringLiteral("a passphrase, not 64 hex digits"));
    oldInstallation(old);
    olderPagesInstallation(olderPages);

    runChild(QStringLiteral("start"), raw); // the system's file cache, fonts and libraries
    Samples openRaw, startRaw, startRawMain, openDerived, startDerived, startDerivedMain;
    Samples application, chinese, connect, built, shown;
    Samples exactNew, openOlder, startOlder, exactOlder;
    for (int r = 0; r < rounds; ++r) {
        exactNew.add(runChild(QStringLiteral("exact-new"), raw).open);
        openRaw.add(runChild(QStringLiteral("open"), raw).open);
        const Run s = runChild(QStringLiteral("start"), raw);
        startRaw.add(s.fromSpawn);
        startRawMain.add(s.fromMain);
        application.add(s.application);
        chinese.add(s.chinese);
        connect.add(s.connect);
        built.add(s.built);
        shown.add(s.shown);
        openDerived.add(runChild(QStringLiteral("open"), derived).open);
        const Run d = runChild(QStringLiteral("start"), derived);
        startDerived.add(d.fromSpawn);
        startDerivedMain.add(d.fromMain);
        exactOlder.add(runChild(QStringLiteral("exact-older"), olderPages).open);
        openOlder.add(runChild(QStringLiteral("open"), olderPages).open);
        startOlder.add(runChild(QStringLiteral("start"), olderPages).fromSpawn);
    }
    const Run first = runChild(QStringLiteral("start"), old);
    const Run second = runChild(QStringLiteral("start"), old);

    std::printf("start-up, %d rounds on platform %s; median (lowest – highest)\n", rounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf(" key used raw (new installations, re-keyed files):\n");
    openRaw.print("opening the data file alone");
    startRaw.print("process start to the login window's first paint");
    startRawMain.print("  of it from main()");
    application.print("    main() to the application object");
    chinese.print("    Chinese translations and forms");
    connect.print("    settings, data file and sort options");
    built.print("    login window made");
    shown.print("    login window made to its first paint");
    std::printf(" key derived from a passphrase (before):\n");
    openDerived.print("opening the data file alone");
    startDerived.print("process start to the login window's first paint");
    startDerivedMain.print("  of it from main()");
    std::printf(" a file made before, 64-hex key: first start (re-keys) %.1f ms, next start %.1f ms\n",
                first.fromSpawn, second.fromSpawn);
    std::printf(" forms tried in turn on SQLCipher %d (key raw), beside the engine told the form:\n",
                CipherMajorVersion());
    exactNew.print("new file (3.x, 4 KiB pages): engine alone, told");
    openRaw.print("  opened as the program opens it");
    exactOlder.print("older file (3.x, 1 KiB pages): engine alone, told");
    openOlder.print("  opened as the program opens it");
    startOlder.print("  process start to the login window's first paint");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    const long long mainAt = nowNs();
    try {
        if (argc == 4 && QByteArray(argv[1]) == "--child")
            return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), mainAt);
        QApplication app(argc, argv);
        int rounds = 9;
        const QStringList args = QCoreApplication::arguments().mid(1);
        if (args.size() == 2 && args[0] == u"--rounds")
            rounds = args[1].toInt();
        if (rounds < 1 || (args.size() != 0 && args.size() != 2)) {
            std::fprintf(stderr, "usage: bench_startup [--rounds R]\n");
            return 2;
        }
        return parent(rounds);
    } catch (const DbError& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
    } catch (const SettingsError& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
    }
    return 1;
}
