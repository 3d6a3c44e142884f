// Makes one automatic backup of the shop in FOLDER, named by TIME (yyyy-MM-dd HH:mm:ss), and
// is killed (SIGKILL, nothing cleaned up) when the backup reaches STEP; with "file", the
// data file's moment goes through a copy beside it, as a file too large for memory's does.
// Usage: autobackup_killed FOLDER TIME STEP [file]
#include "AutoBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && !(args.size() == 5 && args[4] == u"file")) {
        std::fprintf(stderr, "usage: autobackup_killed FOLDER TIME STEP [file]\n");
        return 2;
    }
    AutoBackupJob job;
    job.shopFolder = args[1];
    job.settings = Settings::loadRequiringPassword(QDir(job.shopFolder).filePath(Settings::fileName()));
    job.autoBackup = AutoBackupSettings::load(QDir(job.shopFolder).filePath(Settings::fileName()));
    job.now = QDateTime::fromString(args[2], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (args.size() == 5)
        job.momentMemory = 0;
    const QByteArray step = args[3].toUtf8();
    job.reached = [&step](const char* reached) {
        if (step == reached)
            std::raise(SIGKILL);
    };
    const AutoBackupOutcome outcome = RunAutoBackup(job);
    std::fprintf(stderr, "not killed: %s\n", qPrintable(outcome.done ? outcome.place : outcome.skipped));
    return 1;
}
