#pragma once

// Files made by other engine versions (tests/fixtures) and a reading by SQLCipher 3.4.1
// itself, so that a build against SQLCipher 4 proves its files still open on the older one.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

// The whole content of a file; empty when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the files of fixture folder name (under tests/fixtures) into folder, writable by
// their owner as a real installation's are; gives the copy of config.dll.
inline QString CopyFixture(const QString& name, const QString& folder)
{
    const QDir from(QStringLiteral(KESTROVA_FIXTURES_DIR "/") + name);
    const QStringList files = from.entryList(QDir::Files);
    if (files.isEmpty())
        qFatal("no fixture %s", qPrintable(from.path()));
    for (const QString& f : files) {
        const QString to = QDir(folder).filePath(f);
        QFile::remove(to);
        if (!QFile::copy(from.filePath(f), to))
            qFatal("cannot copy %s", qPrintable(f));
        QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return QDir(folder).filePath(QStringLiteral("config.dll"));
}

// The answer of Debian's SQLCipher 3 shell (package sqlcipher) to sql on file, with key
// taken as the program takes it (64 hex digits raw, else a passphrase) and pages of
// pageSize bytes: one line per row, values split by "|"; empty when the shell cannot read
// the file. Fails the test when the shell is missing or not SQLCipher 3.
inline QString ReadByVersion3(const QString& file, const QString& key, int pageSize, const QString& sql)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString keyText = hex.match(key).hasMatch()
                                ? QStringLiteral("\"x'%1'\"").arg(key)
                                : QStringLiteral("'%1'").arg(QString(key).replace(u'\'', QStringLiteral("''")));
    QProcess shell;
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), file});
    if (!shell.waitForStarted()) {
        QTest::qFail("the SQLCipher 3 shell \"sqlcipher\" does not start (scripts/install-deps.sh installs it)",
                     __FILE__, __LINE__);
        return {};
    }
    QString script = QStringLiteral("PRAGMA cipher_version;\nPRAGMA key = %1;\n").arg(keyText);
    if (pageSize != 1024)
        script += QStringLiteral("PRAGMA cipher_page_size = %1;\n").arg(pageSize);
    shell.write((script + sql + QStringLiteral(";\n")).toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(60000);
    QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).trimmed().split(u'\n');
    const QString version = lines.takeFirst();
    if (!version.startsWith(QStringLiteral("3."))) {
        QTest::qFail(qPrintable(QStringLiteral("the shell is SQLCipher %1, not 3").arg(version)), __FILE__, __LINE__);
        return {};
    }
    return lines.join(u'\n');
}
