// bench_exchange: a list of sales to an Excel file as the grid's menu writes it (the list's
// statement read again as it comes, through the engine layer and the sheet writer) beside
// libxlsxwriter writing the same cells from the engine alone, rounds alternated; then the
// peak memory of each in a fresh process, noted as the records go by.
// Usage: bench_exchange [N] [rounds] [folder]   (default 1000000 sales, 5 rounds; a folder
//        keeps the data file for the next run)
//        bench_exchange --export-only FILE OUT | --floor-only FILE OUT   (one side alone)
#include "BenchSupport.h"
#include "DbError.h"
#include "Failure.h"
#include "SalesRecords.h"
#include "Schema.h"
#include "SheetFiles.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>
#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

const QString key = QStringLiteral("bench-key");

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// What the grid's menu runs once the operator has named the file.
qint64 ourExport(const Database& db, const QString& out, const std::function<bool(qint64)>& tick = {})
{
    const SalesQuery list = SalesQuery::opening();
    return WriteSheetFile(out, SheetFormat::Xlsx, QueryRows(db, list.sql(), list.params()), tick).records;
}

int day(const unsigned char* t, int from, int n)
{
    int v = 0;
    for (int i = from; i < from + n; ++i)
        v = v * 10 + (t[i] - '0');
    return v;
}

// The engine alone stepping the same statement, each column handed to libxlsxwriter in
// its own type: the same header, widths, frozen row, filter and date format.
qint64 floorExport(const Database& db, const QString& out, const std::function<void(qint64)>& tick = {})
{
    sqlite3* h = db.dataFile().handle();
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = SalesQuery::opening().sql().toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
    const QByteArray folder = QFileInfo(out).absolutePath().toLocal8Bit();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    lxw_workbook* book = workbook_new_opt(out.toLocal8Bit().constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 12, nullptr);
    worksheet_freeze_panes(sheet, 1, 0);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), sqlite3_column_name(st, c), bold);
    lxw_row_t row = 1;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                worksheet_write_number(sheet, row, lxw_col_t(c), sqlite3_column_double(st, c), nullptr);
                break;
            case SQLITE_TEXT: {
                const unsigned char* t = sqlite3_column_text(st, c);
                if (c == 1) { // the day, YYYY-MM-DD, as Excel's day number
                    const QDate d(day(t, 0, 4), day(t, 5, 2), day(t, 8, 2));
                    worksheet_write_number(sheet, row, lxw_col_t(c), double(d.toJulianDay() - 2415019), date);
                } else {
                    worksheet_write_string(sheet, row, lxw_col_t(c), reinterpret_cast<const char*>(t), nullptr);
                }
                break;
            }
            default:
                break;
            }
        }
        if (tick)
            tick(row);
        ++row;
    }
    sqlite3_finalize(st);
    worksheet_autofilter(sheet, 0, 0, row - 1, lxw_col_t(columns - 1));
    if (workbook_close(book) != LXW_NO_ERROR)
        throw FileError(QStringLiteral("workbook_close failed"));
    return qint64(row - 1);
}

// One side alone in this process, its peak noted every 250,000 records.
int oneSide(bool ours, const QString& file, const QString& out)
{
    const Database db = OpenDataFile(file, key);
    std::printf("%.1f", peakMiB());
    const auto note = [](qint64 records) {
        if (records % 250000 == 0)
            std::printf(" %lld:%.1f", static_cast<long long>(records), peakMiB());
    };
    if (ours)
        ourExport(db, out, [&](qint64 r) { note(r); return true; });
    else
        floorExport(db, out, note);
    std::printf(" end:%.1f\n", peakMiB());
    return 0;
}

QString childPeaks(const QString& side, const QString& file, const QString& out)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {side, file, out});
    child.waitForFinished(-1);
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

void run(int count, int rounds, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sales-%1.db").arg(count));
    if (!QFile::exists(path)) {
        Database created = Database::create(path, key);
        CreateSchema(created);
        FillBenchSales(created, count);
    }
    const Database db = OpenDataFile(path, key);
    const QString ours = QDir(folder).filePath(QStringLiteral("ours.xlsx"));
    const QString least = QDir(folder).filePath(QStringLiteral("floor.xlsx"));
    Samples ourTimes, floorTimes, ratios;
    qint64 written = 0;
    for (int r = 0; r < rounds; ++r) {
        double a = 0, b = 0;
        // Alternated: which side goes first changes every round.
        const auto mine = [&] { a = seconds([&] { written = ourExport(db, ours); }); };
        const auto theirs = [&] { b = seconds([&] { floorExport(db, least); }); };
        if (r % 2 == 0) {
            mine();
            theirs();
        } else {
            theirs();
            mine();
        }
        ourTimes.add(a);
        floorTimes.add(b);
        ratios.add(a / b);
        std::printf("  round %d: ours %.3f s, floor %.3f s, ratio %.3f\n", r + 1, a, b, a / b);
        std::fflush(stdout);
    }
    std::printf("%lld sales to .xlsx (%.1f MiB ours, %.1f MiB floor)\n", static_cast<long long>(written),
                QFileInfo(ours).size() / 1048576.0, QFileInfo(least).size() / 1048576.0);
    PrintSeconds("grid menu's export", ourTimes);
    PrintSeconds("libxlsxwriter from the engine alone", floorTimes);
    PrintRatio("export / floor", ratios);
    std::printf("  peak MiB, fresh process (opened, then at every 250,000 records):\n    ours:  %s\n    floor: %s\n",
                qPrintable(childPeaks(QStringLiteral("--export-only"), path, ours)),
                qPrintable(childPeaks(QStringLiteral("--floor-only"), path, least)));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        if (args.value(0) == QStringLiteral("--export-only") || args.value(0) == QStringLiteral("--floor-only"))
            return oneSide(args.value(0) == QStringLiteral("--export-only"), args.value(1), args.value(2));
        const int count = args.isEmpty() ? 1000000 : args[0].toInt();
        const int rounds = args.size() < 2 ? 5 : args[1].toInt();
        QTemporaryDir dir;
        run(count, rounds, args.size() > 2 ? args[2] : dir.path());
    } catch (const Failure& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
