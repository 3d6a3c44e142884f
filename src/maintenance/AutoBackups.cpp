/*
 * Runs backups on a worker thread, one at a time, by a daily schedule, on request or at closing.
 * start() hands the thread its own copy of the job, and the outcome is queued back to this
 * object's thread, where done() records it and reports it. worker_ is set from start() until
 * done(), and so tells whether a backup is running.
 */
#include "AutoBackups.h"

#include "AppContext.h"
#include "Failure.h"

#include <QEventLoop>

namespace {

constexpr int minuteMs = 60 * 1000;
// Holds back the daily check only: after a failure at 18:00 it skips 18:59 and tries again at
// 19:00.
constexpr qint64 retryAfterSecs = 3600;

} // namespace

AutoBackups::AutoBackups(AppContext& ctx, std::function<void(const QString&)> note)
    : ctx_(ctx), note_(std::move(note))
{
    schedule_.setInterval(minuteMs);
    connect(&schedule_, &QTimer::timeout, this, &AutoBackups::checkDaily);
}

AutoBackups::~AutoBackups()
{
    // Destroying a std::thread that is still joinable would end the program.
    if (worker_)
        worker_->join();
}

void AutoBackups::startSchedule()
{
    // The timer first fires after a full minute, so a backup already due is started here.
    checkDaily();
    schedule_.start();
}

void AutoBackups::checkDaily()
{
    const AutoBackupSettings choices = AutoBackupSettings::load(ctx_.settingsFilePath());
    const QDateTime now = clock();
    if (!MakesAutoBackups(choices, ctx_.settings) || !DailyBackupDue(choices, now))
        return;
    // A stick left out is not tried every minute; a clock put back tries again.
    if (failedAt_.isValid() && failedAt_ <= now && failedAt_.secsTo(now) < retryAfterSecs)
        return;
    start(choices);
}

bool AutoBackups::backUpNow(const AutoBackupSettings& choices)
{
    return start(choices);
}

bool AutoBackups::start(const AutoBackupSettings& choices)
{
    if (worker_)
        return false;
    const AutoBackupJob job{ctx_.settings, ctx_.folder, choices, clock(), reached};
    worker_ = std::make_unique<std::thread>([this, job] {
        const AutoBackupOutcome outcome = RunAutoBackup(job);
        // Dropped with this object should it be gone by then; its destructor waits for the thread.
        QMetaObject::invokeMethod(this, [this, outcome] { done(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

void AutoBackups::done(const AutoBackupOutcome& result)
{
    worker_->join();
    // Must come before finished is emitted, as waitForRunning() tests worker_ when its loop quits.
    worker_.reset();
    AutoBackupOutcome outcome = result;
    if (outcome.done) {
        try {
            // Written first, so that if the shop's record then fails, the daily backup still
            // counts as made.
            RecordAutoBackupTime(ctx_.settingsFilePath(), outcome.when);
            // On the program's own connection: the backup's is closed by now.
            RecordBackup(ctx_.database(), {outcome.when, outcome.size, outcome.place, ThisComputer(), true});
        } catch (const Failure& e) {
            outcome.skipped = e.text(); // the backup is there; the reminder may come too early
        }
        failedAt_ = {};
    } else {
        failedAt_ = outcome.when;
    }
    if (note_)
        note_(AutoBackupNote(outcome));
    emit finished(outcome);
}

void AutoBackups::waitForRunning(QWidget* parent)
{
    if (!worker_)
        return;
    const std::unique_ptr<Progress> progress = ctx_.dialogs->progress(
        parent, {QStringLiteral("自动备份"), QStringLiteral("正在自动备份数据, 请稍候…")});
    // An event loop is needed because done() arrives as a queued call; simply joining the thread
    // here would leave it undelivered.
    QEventLoop loop;
    connect(this, &AutoBackups::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &loop, [&progress] { progress->step(); });
    ticker.start(50);
    while (worker_)
        loop.exec();
}

void AutoBackups::atClose(QWidget* parent)
{
    // Stopped first, or the event loop in waitForRunning() could let the schedule start another
    // backup. The running one is awaited next because start() refuses while worker_ is set.
    schedule_.stop();
    waitForRunning(parent);
    const AutoBackupSettings choices = AutoBackupSettings::load(ctx_.settingsFilePath());
    if (MakesAutoBackups(choices, ctx_.settings) && choices.atClose && start(choices))
        waitForRunning(parent);
}
