// bench_firststart: the first start, from the start of the program through the first-start
// window to the first paint of the login window, beside an ordinary start of a shop that is
// there already and beside making the installation alone; each in a fresh process.
// Usage: bench_firststart [--rounds R]   (default 9; uses the platform the environment names)
//
// The window is answered as soon as it is first painted (no typing time is counted). Rounds
// alternate the three runs; each first start gets an empty folder of its own.
#include "AppContext.h"
#include "DbError.h"
#include "FirstStart.h"
#include "Installation.h"
#include "Locale.h"
#include "Settings.h"
#include "Startup.h"
#include "frmlogin.h"
#include "frmxinjian.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Notes the first paint of a window and then runs what follows it.
class OnFirstPaint : public QObject {
public:
    explicit OnFirstPaint(std::function<void()> then) : then_(std::move(then)) {}
    long long at = 0;

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at == 0) {
            at = nowNs();
            QTimer::singleShot(0, then_);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

// Child: "create" makes the installation alone; "start" and "first" run the program's
// start-up to the login window (first: through the first-start window). Prints the time
// from main() to the end and, for "first", the window's own steps.
int child(const QString& mode, const QString& folder, long long mainAt)
{
    if (mode == u"create") {
        CreateInstallation(folder, QStringLiteral("admin"), QStringLiteral("pw"), false);
        std::printf("%lld 0 0\n", nowNs() - mainAt);
        return 0;
    }
    int argc = 1;
    char name[] = "kestrova";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    UseChinese(app);
    QtDialogs dialogs;
    DesktopLauncher launcher;
    AppContext ctx;
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
    ctx.folder = folder;
    long long windowAt = 0;
    long long madeAt = 0;
    if (mode == u"first") {
        if (!IsFirstStart(folder))
            return 1;
        frmxinjian window(ctx);
        OnFirstPaint painted([&] {
            for (const char* box : {"txtName", "txtPass", "txtRPass"})
                window.findChild<QLineEdit*>(QLatin1String(box))->setText(box == std::string_view("txtName")
                                                                              ? QStringLiteral("admin")
                                                                              : QStringLiteral("pw"));
            window.createShop();
            madeAt = nowNs();
        });
        window.installEventFilter(&painted);
        if (window.exec() != QDialog::Accepted)
            return 1;
        windowAt = painted.at;
    }
    long long loginAt = 0;
    const auto signIn = [&](AppContext& c) {
        frmlogin window(c);
        OnFirstPaint painted([&] { window.reject(); });
        window.installEventFilter(&painted);
        window.exec();
        loginAt = painted.at;
        return false;
    };
    RunStartup(ctx, {signIn});
    if (loginAt == 0)
        return 1;
    std::printf("%lld %lld %lld\n", loginAt - mainAt, windowAt ? windowAt - mainAt : 0,
                madeAt ? madeAt - windowAt : 0);
    return 0;
}

struct Run {
    double total = 0;  // ms, main() to the end
    double window = 0; // ms, main() to the first-start window's first paint
    double making = 0; // ms, the window's shop made (checks, key, data file, renames)
};

Run runChild(const QString& mode, const QString& folder)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode, folder});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        throw DbError(QStringLiteral("%1 run failed: %2").arg(mode, QString::fromLocal8Bit(process.readAllStandardError())));
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3)
        throw DbError(QStringLiteral("%1 run printed no figures").arg(mode));
    return {figures[0].toDouble() / 1e6, figures[1].toDouble() / 1e6, figures[2].toDouble() / 1e6};
}

class Samples {
public:
    void add(double v) { values_.push_back(v); }
    void print(const char* what) const
    {
        std::vector<double> s = values_;
        std::sort(s.begin(), s.end());
        const double median = s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
        std::printf("  %-60s %7.1f ms  (%.1f – %.1f)\n", what, median, s.front(), s.back());
    }

private:
    std::vector<double> values_;
};

int parent(int rounds)
{
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("shop"));
    QDir().mkpath(shop);
    CreateInstallation(shop, QStringLiteral("admin"), QStringLiteral("pw"), false);
    runChild(QStringLiteral("start"), shop); // the system's file cache, fonts and libraries

    Samples create, start, first, window, making;
    for (int r = 0; r < rounds; ++r) {
        const QString fresh = dir.filePath(QStringLiteral("create%1").arg(r));
        const QString empty = dir.filePath(QStringLiteral("first%1").arg(r));
        QDir().mkpath(fresh);
        QDir().mkpath(empty);
        create.add(runChild(QStringLiteral("create"), fresh).total);
        start.add(runChild(QStringLiteral("start"), shop).total);
        const Run f = runChild(QStringLiteral("first"), empty);
        first.add(f.total);
        window.add(f.window);
        making.add(f.making);
    }
    std::printf("first start, %d rounds on platform %s; from main(), median (lowest – highest)\n", rounds,
                qPrintable(QGuiApplication::platformName()));
    create.print("making the installation alone (setup tool's code)");
    start.print("ordinary start to the login window's first paint");
    first.print("first start to the login window's first paint");
    window.print("  of it: to the first-start window's first paint");
    making.print("  of it: the shop made by the window");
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
            std::fprintf(stderr, "usage: bench_firststart [--rounds R]\n");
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
