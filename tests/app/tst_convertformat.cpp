/*
 * Checks the conversion of a data file to the newer cipher format on a copied fixture shop, and
 * the clean-up of what a killed conversion leaves. The first test compares a snapshot of the
 * contents and the raw bytes before and after, then reads both files the version 3 way to tell
 * which form each has. The second plants leftover files, holds a lock in one row as a working
 * conversion would, and checks what RemoveStaleCopies takes away.
 */
#include "sqlcipher/CipherForm.h"
#include "DataFileCopy.h"
#include "ConvertFormat.h"
#include "Database.h"
#include "DbError.h"
#include "Refusal.h"
#include "EngineFixtures.h"
#include "Schema.h"
#include "Settings.h"

#include <QTemporaryDir>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <QTest>

// The one-time conversion to SQLCipher 4's own format: only there, only once, with the old
// form kept as a backup and the data read back whole.
class tst_convertformat : public QObject {
    Q_OBJECT
private slots:
    void conversion();
    void abandonedConversionIsRemoved_data();
    void abandonedConversionIsRemoved();
};

namespace {

// Every table, index and trigger with its definition, what the tables hold, the version.
QStringList contents(const Database& db)
{
    QStringList out;
    // Sorted by name, so two snapshots compare line by line whatever order the objects are stored
    // in.
    const ResultSet schema = db.query(QStringLiteral("select type, name, sql from sqlite_master order by name"));
    for (int r = 0; r < schema.recordCount(); ++r)
        out << QStringList{schema.value(r, 0).toString(), schema.value(r, 1).toString(), schema.value(r, 2).toString()}.join(u' ');
    // Counts and totals catch lost rows without a full dump. In SQLite total gives 0.0 for a table
    // without rows, where sum would give null.
    const char* const sums[] = {"count(*) from admin", "total(hNum) from Huopin", "total(xLirun) from xiaoshoujilu",
                                "total(jNum) from jinhuojilu", "count(*) from leibie", "count(*) from sqlite_sequence"};
    for (const char* sum : sums)
        out << db.query(QStringLiteral("select ") + QString::fromLatin1(sum)).value(0, 0).toString();
    out << db.query(QStringLiteral("PRAGMA user_version")).value(0, 0).toString();
    return out;
}

} // namespace

void tst_convertformat::conversion()
{
    QTemporaryDir dir;
    const QString data = CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
    const QString key = Settings::loadRequiringPassword(dir.filePath(Settings::fileName())).databasePassword;
    // The temporary Database is gone at the end of the statement, before the file is read raw and
    // converted.
    const QStringList before = contents(OpenDataFile(data, key));
    const QByteArray oldBytes = FileBytes(data);
    // With a library older than 4 the call must refuse, leave the data byte for byte as it was and
    // make no backup; the rest of the test does not apply there.
    if (CipherMajorVersion() < 4) {
        QVERIFY_THROWS_EXCEPTION(Refusal, ConvertDataFileFormat(dir.path()));
        QCOMPARE(FileBytes(data), oldBytes);
        QVERIFY(!QFile::exists(BeforeConversionPath(dir.path())));
        return;
    }
    const QString kept = ConvertDataFileFormat(dir.path());
    QCOMPARE(FileBytes(kept), oldBytes);
    QCOMPARE(contents(OpenDataFile(data, key)), before);
    // The kept file still answers as version 3, with 12 goods; the converted one gives an empty
    // string, which shows that its form has really changed.
    QCOMPARE(ReadByVersion3(kept, key, 1024, QStringLiteral("select count(*) from Huopin")), QStringLiteral("12"));
    QCOMPARE(ReadByVersion3(data, key, 4096, QStringLiteral("select count(*) from Huopin")), QString());
    QVERIFY(!QFile::exists(data + QStringLiteral(".convert")));

    const QByteArray converted = FileBytes(data);
    try {
        ConvertDataFileFormat(dir.path());
        QFAIL("converted twice");
    } catch (const Refusal& e) {
        // The wording is checked because the reason matters: the file needs no conversion, as
        // opposed to some other refusal.
        QVERIFY2(e.text().contains(QStringLiteral("不必转换")), qPrintable(e.text()));
    }
    // The refused second call must touch neither the converted data nor the backup made by the
    // first.
    QCOMPARE(FileBytes(data), converted);
    QCOMPARE(FileBytes(kept), oldBytes);
}

void tst_convertformat::abandonedConversionIsRemoved_data()
{
    QTest::addColumn<QStringList>("left"); // beside config.dll, by a conversion that was killed
    QTest::addColumn<bool>("held");        // by a conversion still at work
    QTest::newRow("killed while exporting") << QStringList{".convert", ".convert-journal"} << false;
    QTest::newRow("killed after the export") << QStringList{".convert"} << false;
    // A journal must go even when the copy it belonged to is no longer there.
    QTest::newRow("a journal alone") << QStringList{".convert-journal"} << false;
    QTest::newRow("a conversion at work") << QStringList{".convert", ".convert-journal"} << true;
}

// A second whole copy of the data must not stay beside it until the next conversion; the
// start's clean-up takes it, unless a conversion is at work on it.
void tst_convertformat::abandonedConversionIsRemoved()
{
    QFETCH(QStringList, left);
    QFETCH(bool, held);
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString data = CopyFixture(QStringLiteral("sqlcipher3-shop/raw"), dir.path());
    const QByteArray dataBytes = FileBytes(data);
    for (const QString& suffix : left) {
        QFile f(data + suffix);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(dataBytes);
    }
    int holder = -1;
    if (held) {
        // The lock sits on the copy itself, through a descriptor kept open across the clean-up. A
        // flock belongs to the open file description, so another open of the same file is denied
        // it even within one process.
        holder = ::open(QFile::encodeName(ConversionCopyPath(data)).constData(), O_RDONLY);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
    }
    RemoveStaleCopies(data);
    // Closing the descriptor releases the lock, so this has to wait until the clean-up has run.
    if (held)
        ::close(holder);
    // Compared with held, one line covers both cases: under the lock the planted files must
    // survive, without it they must be gone.
    for (const QString& suffix : left)
        QVERIFY2(QFile::exists(data + suffix) == held, qPrintable(suffix));
    QCOMPARE(FileBytes(data), dataBytes);
#else
    QSKIP("a conversion at work is told by a POSIX lock");
#endif
}

QTEST_GUILESS_MAIN(tst_convertformat)
#include "tst_convertformat.moc"
