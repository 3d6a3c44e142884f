#pragma once

#include "AutoBackup.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <thread>

class QWidget;
struct AppContext;

// The program's automatic backups: the once-a-day one while the program runs, the one when
// it closes, and the one asked for in the window. Each runs on a thread of its own with its
// own connection, so the counter goes on meanwhile; one at a time.
class AutoBackups : public QObject {
    Q_OBJECT
public:
    // note shows a short text on the main window's status line.
    AutoBackups(AppContext& ctx, std::function<void(const QString&)> note);
    ~AutoBackups() override; // waits for a backup still running

    // Looks at once and then every minute whether the daily backup is due.
    void startSchedule();
    // Starts a backup now into the folder of choices, unless one runs already; false then.
    bool backUpNow(const AutoBackupSettings& choices);
    bool running() const { return worker_ != nullptr; }
    // When the program closes: waits for a running backup, then makes the closing one if
    // it is set, with a progress window the operator sees if it takes a while.
    void atClose(QWidget* parent);

    // Lets a test stop a backup at its steps (on the backup's thread).
    std::function<void(const char*)> reached;
    // The clock the backups are named and rotated by; a test sets its own.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

signals:
    void finished(const AutoBackupOutcome& outcome);

private:
    void checkDaily();
    bool start(const AutoBackupSettings& choices);
    void done(const AutoBackupOutcome& outcome);
    void waitForRunning(QWidget* parent);

    AppContext& ctx_;
    std::function<void(const QString&)> note_;
    QTimer schedule_;
    std::unique_ptr<std::thread> worker_;
    QDateTime failedAt_; // the daily backup is tried again an hour after it failed
};
