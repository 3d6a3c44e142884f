// bench_backup: backup and restore of a large shop's data file against a plain file copy of
// the same file, in the same run, rounds alternated.
// Usage: bench_backup [ROWS [FOLDER]]   (default 1000000 sales rows in /tmp/kestrova-bench-backup)
#include "DataFileCopy.h"
#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "Settings.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int rounds = 7;

struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double low() const { return *std::min_element(ms.begin(), ms.end()); }
    double high() const { return *std::max_element(ms.begin(), ms.end()); }
};

template <class Fn>
double timed(Fn&& fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return double(t.nsecsElapsed()) / 1e6;
}

std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Sales rows as a busy shop books them: a few hundred goods, dates over years.
void fillSales(Database& db, int rows)
{
    Transaction tx(db);
    db.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                "INSERT INTO xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, xXiaojia, xLirun) "
                "SELECT date('2015-01-01', '+' || (i % 3650) || ' days'), 'NZ' || printf('%04d', i % 400), "
                "'休闲衬衫 ' || (i % 400), '男装', 1 + i % 3, '件', 35.5, 59 + i % 20, 23.5 + i % 20 FROM n"),
            {rows});
    tx.commit();
}

QString makeShop(const QString& folder, int rows)
{
    QDir().mkpath(folder);
    const QString dataFile = QDir(folder).filePath(Settings::dataFileName());
    QFile::remove(dataFile);
    Settings settings = Settings::defaults();
    settings.databasePassword = QString::number(QRandomGenerator::system()->generate64(), 16);
    settings.save(QDir(folder).filePath(Settings::fileName()));
    Database db = Database::create(dataFile, settings.databasePassword);
    CreateSchema(db);
    fillSales(db, rows);
    return settings.databasePassword;
}

bool syncToDisk(QFile& file)
{
#ifdef _WIN32
    return _commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void print(const char* what, const Figures& f)
{
    std::printf("%-34s median %8.1f ms  (min %8.1f, max %8.1f)\n", what, f.median(), f.low(), f.high());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    const QString folder = args.size() > 2 ? args[2] : QStringLiteral("/tmp/kestrova-bench-backup");
    try {
        std::printf("making a data file of %d sales rows in %s ...\n", rows, qPrintable(folder));
        const QString key = makeShop(folder, rows);
        const QString dataFile = QDir(folder).filePath(Settings::dataFileName());
        const QString plain = QDir(folder).filePath(QStringLiteral("plain-copy.baf"));
        const QString backup = QDir(folder).filePath(QStringLiteral("backup.baf"));
        std::printf("data file: %.1f MB\n", double(QFileInfo(dataFile).size()) / 1e6);

        std::optional<Database> shared = OpenDataFile(dataFile, key);
        const Reconnect connection{[&] { shared.reset(); }, [&] { shared = OpenDataFile(dataFile, key); }};
        Figures copy, synced, backUp, check, restore;
        for (int r = 0; r < rounds; ++r) {
            const auto floor = [&] {
                copy.add(timed([&] {
                    std::filesystem::copy_file(fsPath(dataFile), fsPath(plain),
                                               std::filesystem::copy_options::overwrite_existing);
                }));
            };
            const auto ours = [&] { backUp.add(timed([&] { BackUpDataFile(*shared, dataFile, key, backup); })); };
            if (r % 2) {
                floor();
                ours();
            } else {
                ours();
                floor();
            }
            synced.add(timed([&] {
                std::filesystem::copy_file(fsPath(dataFile), fsPath(plain), std::filesystem::copy_options::overwrite_existing);
                QFile file(plain);
                if (!file.open(QIODevice::ReadWrite) || !syncToDisk(file))
                    throw DbError(QStringLiteral("cannot sync the plain copy"));
            }));
            check.add(timed([&] { DataFileProblem(backup, key, DataFileCheck::Quick); }));
            restore.add(timed([&] { RestoreDataFile(backup, dataFile, key, connection); }));
        }
        print("plain file copy", copy);
        print("plain file copy put on disk", synced);
        print("backup (copy, to disk, check)", backUp);
        print("  of which quick_check alone", check);
        print("restore (copy, check, keep, swap)", restore);
        std::printf("backup / plain copy: %.2f (medians)\n", backUp.median() / copy.median());
        for (const QString& name : {plain, backup, KeptDataFilePath(dataFile)})
            QFile::remove(name);
        return 0;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
}
