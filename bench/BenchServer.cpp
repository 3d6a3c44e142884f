/*
 * Finds the test server through the environment and times work. The folder named by
 * KESTROVA_TEST_SERVER is both the address's host and the place of the password file, so both
 * lookups throw DbError while the variable is unset or empty.
 */
#include "BenchServer.h"

#include "DbError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

QString BenchServerFolder()
{
    const QString folder = qEnvironmentVariable("KESTROVA_TEST_SERVER");
    if (folder.isEmpty())
        throw DbError(QStringLiteral("KESTROVA_TEST_SERVER names no server folder (see scripts/test-server.sh)"));
    return folder;
}

QString BenchServerPassword()
{
    QFile f(QDir(BenchServerFolder()).filePath(QStringLiteral("password")));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("no password file in the server folder"));
    // Trimming keeps a trailing newline out of the password.
    return QString::fromLatin1(f.readAll()).trimmed();
}

ServerAddress BenchServerAddress(const QString& database)
{
    return {BenchServerFolder(), database, QStringLiteral("kestrova_test"), {}, {}};
}

double SecondsOf(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}
