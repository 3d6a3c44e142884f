// bench_startup: from the start of the program to the first paint of the login window,
// beside opening the data file alone, each in a fresh process as the shop starts it.
// Usage: bench_startup [--rounds R] [--whole] [--program PATH]
//        (default 9 rounds; uses the platform the environment names)
//
// Then, on an X display (DISPLAY, e.g. an Xvfb), the whole process as the shop starts it: the
// installed program (build/bin/kestrova) beside a bare Qt program that opens the same file and
// shows the same login window with the same fonts (bench_startup_floor), each timed from the
// moment it is started to its login window mapped, rounds alternating which goes first.
// --whole runs that part alone; --program times another build of the program (an unpacked
// package, an older commit) beside the same floor.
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

#include <QSet>
#include "Locale.h"
#include "Md5Hex.h"
#include "Schema.h"
#include "Settings.h"
#include "Startup.h"
#include "frmlogin.h"

#include <sqlcipher/sqlite3.h>

#include "BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>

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

void printMs(const char* what, const Samples& s)
{
    std::printf("  %-52s %7.1f ms  (%.1f – %.1f)\n", what, s.median(), s.low(), s.high());
}

// Top-level windows mapped on the display, seen from outside the programs.
class MapWatch {
public:
    MapWatch() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_))
            throw DbError(QStringLiteral("no X display (DISPLAY) to watch"));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    MapWatch(const MapWatch&) = delete;
    MapWatch& operator=(const MapWatch&) = delete;

    void forgetEarlier()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(connection_))
            std::free(e);
    }
    // When the next window a window manager would manage was mapped; 0 after timeoutMs.
    long long nextMap(int timeoutMs)
    {
        const long long deadline = nowNs() + timeoutMs * 1000000LL;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY
                                    && !reinterpret_cast<xcb_map_notify_event_t*>(e)->override_redirect;
                std::free(e);
                if (mapped)
                    return nowNs();
            }
            pollfd ready{xcb_get_file_descriptor(connection_), POLLIN, 0};
            const long long left = (deadline - nowNs()) / 1000000;
            if (left <= 0 || poll(&ready, 1, int(left)) <= 0)
                return 0;
        }
    }

private:
    xcb_connection_t* connection_;
};

// The shared libraries a running process has mapped.
int librariesLoaded(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash > 0 && line.contains(".so"))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

struct ProcessStart {
    double ms = 0;
    int libraries = 0;
};

// Starts program, waits for its first window to be mapped, then ends it (nothing is written
// before a sign-in).
ProcessStart timeProcess(MapWatch& watch, const QString& program, const QStringList& args,
                         const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watch.forgetEarlier();
    const long long spawn = nowNs();
    process.start(program, args);
    const long long mapped = watch.nextMap(20000);
    ProcessStart result{double(mapped - spawn) / 1e6, librariesLoaded(process.processId())};
    process.kill();
    process.waitForFinished(10000);
    if (mapped == 0)
        throw DbError(QStringLiteral("%1 showed no window").arg(program));
    return result;
}

int wholeProcess(int rounds, const QString& program)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString shop = QDir(data).filePath(QStringLiteral("Kestrova"));
    QDir().mkpath(shop);
    CreateInstallation(shop, QStringLiteral("admin"), QStringLiteral("pw"), true);
    // A home page, so that the login window shows both of its faces, as the floor does.
    Settings settings = Settings::loadRequiringPassword(QDir(shop).filePath(Settings::fileName()));
    settings.homePageAddress = QStringLiteral("https://shop.example/");
    settings.save(QDir(shop).filePath(Settings::fileName()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), data); // the installed program's shop folder
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR"))) { // else each start warns on standard error
        const QString runtime = dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    const QString floor = QStringLiteral(FLOOR_PROGRAM);
    MapWatch watch;
    timeProcess(watch, program, {}, env); // libraries, fonts and the file into the system's cache
    timeProcess(watch, floor, {shop}, env);
    Samples programMs, floorMs, ratio;
    int programLibraries = 0;
    int floorLibraries = 0;
    for (int r = 0; r < rounds; ++r) {
        ProcessStart p;
        ProcessStart f;
        if (r % 2 == 0) {
            p = timeProcess(watch, program, {}, env);
            f = timeProcess(watch, floor, {shop}, env);
        } else {
            f = timeProcess(watch, floor, {shop}, env);
            p = timeProcess(watch, program, {}, env);
        }
        programMs.add(p.ms);
        floorMs.add(f.ms);
        ratio.add(p.ms / f.ms);
        programLibraries = p.libraries;
        floorLibraries = f.libraries;
    }
    std::printf("whole process, started to its login window mapped (X display %s), %d rounds alternated;\n"
                " median (lowest – highest):\n",
                qgetenv("DISPLAY").constData(), rounds);
    std::printf("  the program: %s\n", qPrintable(program));
    printMs("the program", programMs);
    printMs("floor: bare Qt, same file, window and fonts", floorMs);
    std::printf("  %-52s %7.3f     (%.3f – %.3f)\n", "program ÷ floor, round by round", ratio.median(), ratio.low(),
                ratio.high());
    std::printf("  shared libraries mapped at the window: program %d, floor %d\n", programLibraries, floorLibraries);
    return 0;
}

int parent(int rounds, const QString& program)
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
    printMs("opening the data file alone", openRaw);
    printMs("process start to the login window's first paint", startRaw);
    printMs("  of it from main()", startRawMain);
    printMs("    main() to the application object", application);
    printMs("    Chinese translations and forms", chinese);
    printMs("    settings, data file and sort options", connect);
    printMs("    login window made", built);
    printMs("    login window made to its first paint", shown);
    std::printf(" key derived from a passphrase (before):\n");
    printMs("opening the data file alone", openDerived);
    printMs("process start to the login window's first paint", startDerived);
    printMs("  of it from main()", startDerivedMain);
    std::printf(" a file made before, 64-hex key: first start (re-keys) %.1f ms, next start %.1f ms\n",
                first.fromSpawn, second.fromSpawn);
    std::printf(" forms tried in turn on SQLCipher %d (key raw), beside the engine told the form:\n",
                CipherMajorVersion());
    printMs("new file (3.x, 4 KiB pages): engine alone, told", exactNew);
    printMs("  opened as the program opens it", openRaw);
    printMs("older file (3.x, 1 KiB pages): engine alone, told", exactOlder);
    printMs("  opened as the program opens it", openOlder);
    printMs("  process start to the login window's first paint", startOlder);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("no X display (DISPLAY): the whole process beside its floor is left out\n");
        return 0;
    }
    return wholeProcess(rounds, program);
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
        QStringList args = QCoreApplication::arguments().mid(1);
        const bool whole = args.removeAll(QStringLiteral("--whole")) > 0;
        QString program = QStringLiteral(KESTROVA_PROGRAM);
        if (const qsizetype at = args.indexOf(QStringLiteral("--program")); at >= 0 && at + 1 < args.size()) {
            program = args[at + 1];
            args.remove(at, 2);
        }
        if (args.size() == 2 && args[0] == u"--rounds")
            rounds = args[1].toInt();
        if (rounds < 1 || (args.size() != 0 && args.size() != 2)) {
            std::fprintf(stderr, "usage: bench_startup [--rounds R] [--whole] [--program PATH]\n");
            return 2;
        }
        return whole ? wholeProcess(rounds, program) : parent(rounds, program);
    } catch (const DbError& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
    } catch (const SettingsError& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
    }
    return 1;
}
