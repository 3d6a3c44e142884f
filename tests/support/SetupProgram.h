#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The setup tool as a script runs it. Its path is SETUP_PROGRAM, which the test's target
// defines; header only, so that tests without widgets can use it too.
struct SetupRun {
    int exitCode;
    QString output; // standard output and error
};

inline SetupRun RunSetup(const QString& folder, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(SETUP_PROGRAM), QStringList{"--folder", folder} + args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
