// bench_records: the sales records window, its month search and its export on a large
// shop, each beside the engine doing the least the same result needs, in the same run.
// Usage: bench_records [N] [rounds] [folder]   (default 1000000 sales, 5 rounds; a folder
//        keeps the data file for the next run)
//        bench_records --export-only FILE OUT   (one export in this process, then its peak memory)
//        bench_records --floor-only FILE OUT    (the export's floor once, for a profile beside it)
#include "AppContext.h"
#include "BenchSupport.h"
#include "Columns.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "frmxsjl.h"
#include "HtmlExport.h"
#include "HtmlTable.h"
#include "ResultGrid.h"
#include "SalesRecords.h"
#include "Schema.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#define HAVE_GETRUSAGE 1
#endif

namespace {

const QString key = QStringLiteral("bench-key");

// The peak resident size of this process in MiB. Linux keeps it per address space in
// /proc (getrusage would carry a parent's peak over into a started child); elsewhere the
// system's own count, or -1.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
#ifdef HAVE_GETRUSAGE
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return double(usage.ru_maxrss) / 1048576.0;
#else
    return double(usage.ru_maxrss) / 1024.0;
#endif
#else
    return -1;
#endif
}

// The engine alone: prepare, bind, step and read every column in its own type.
double engineSeconds(const Database& db, const SalesQuery& q, long long* rows)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<QByteArray> params;
    for (const QVariant& p : q.params())
        params.push_back(p.toDate().toString(Qt::ISODate).toUtf8());
    *rows = StepEverything(db.dataFile().handle(), q.sql().toUtf8(), params);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Every BMP character's GBK bytes (0 where GBK has none), worked out before the clock
// starts: the floor's code page conversion is then one look-up per character.
std::vector<quint16> gbkTable()
{
    std::vector<quint16> table(0x10000, 0);
    for (char32_t u = 0x80; u < 0x10000; ++u) {
        QStringEncoder gbk("GBK", QStringConverter::Flag::Stateless);
        const QChar c{char16_t(u)};
        const QByteArray b = gbk.encode(QStringView(&c, 1));
        if (!gbk.hasError() && b.size() == 2)
            table[u] = quint16((quint8(b[0]) << 8) | quint8(b[1]));
    }
    return table;
}

// The simplest direct code that writes the export's bytes for this data: the engine steps
// the export's statement; its UTF-8 goes through the code page table character by
// character (the bench's texts need no escaping and hold only GBK characters), numbers in
// their shortest form (every bench value has few digits), ISO days turned into the short
// form by hand, the fixed cell text around them, one buffer written out in large pieces.
double floorExportSeconds(const Database& db, const SalesQuery& q, const QString& path,
                          const std::vector<quint16>& gbk)
{
    sqlite3* h = db.dataFile().handle();
    QElapsedTimer timer;
    timer.start();
    std::FILE* out = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!out)
        throw DbError(QStringLiteral("cannot write %1").arg(path));
    std::vector<char> buffer(1 << 20);
    char* const start = buffer.data();
    char* const full = start + buffer.size() - 4096;
    char* w = start;
    const auto put = [&w](const char* text) {
        const size_t n = std::strlen(text);
        std::memcpy(w, text, n);
        w += n;
    };
    const auto putUtf8 = [&w, &gbk](const unsigned char* p, int bytes) {
        const unsigned char* const end = p + bytes;
        while (p < end) {
            if (*p < 0x80) {
                *w++ = char(*p++);
                continue;
            }
            char32_t u = *p < 0xE0 ? (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu)
                                   : (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            p += *p < 0xE0 ? 2 : 3;
            *w++ = char(gbk[u] >> 8);
            *w++ = char(gbk[u] & 0xff);
        }
    };
    const auto putUtf8Text = [&putUtf8](const char* text) {
        putUtf8(reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    };
    putUtf8Text("<HTML><HEAD><TITLE>将数据转成HTML格式</TITLE></HEAD>\r\n"
                "<BODY BGCOLOR=\"FFFFFF\">\r\n<TABLE BGCOLOR=\"00AAFF\" WIDTH=\"100%\">\r\n<TR><TD>\r\n"
                "<FONT FACE=ARIAL SIZE+=3><B>导出数据</B></FONT></TD></TR>\r\n<TR>\r\n");
    const QByteArray sql = q.sql().toUtf8();
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr), SQLITE_OK);
    const int columns = sqlite3_column_count(st);
    for (int c = 0; c < columns; ++c) {
        put("<TD BGCOLOR=CCCCC>\r\n<B> &nbsp");
        putUtf8Text(sqlite3_column_name(st, c));
        put("&nbsp</B>\r\n</TD>\r\n");
    }
    put("</TR>\r\n");
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        put("<TR>\r\n");
        for (int c = 0; c < columns; ++c) {
            put("<TD BGCOLOR=CCCCC>\r\n&nbsp");
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                put("Null");
                break;
            case SQLITE_INTEGER:
                *w++ = ' ';
                w = std::to_chars(w, w + 32, sqlite3_column_int64(st, c)).ptr;
                *w++ = ' ';
                break;
            case SQLITE_FLOAT: {
                const double v = sqlite3_column_double(st, c);
                if (v >= 0)
                    *w++ = ' ';
                w = std::to_chars(w, w + 64, v, std::chars_format::fixed).ptr;
                *w++ = ' ';
                break;
            }
            default: {
                const auto* text = sqlite3_column_text(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                if (c == 1) { // ISO day to short form: 2024-01-05 to 2024/1/5
                    std::memcpy(w, text, 4);
                    w += 4;
                    *w++ = '/';
                    if (text[5] != '0')
                        *w++ = char(text[5]);
                    *w++ = char(text[6]);
                    *w++ = '/';
                    if (text[8] != '0')
                        *w++ = char(text[8]);
                    *w++ = char(text[9]);
                } else {
                    putUtf8(text, bytes);
                }
            }
            }
            put("&nbsp\r\n</TD>\r\n");
        }
        put("</TR>\r\n");
        if (w >= full) {
            std::fwrite(start, 1, size_t(w - start), out);
            w = start;
        }
    }
    sqlite3_finalize(st);
    check(h, rc, SQLITE_DONE);
    put("</TABLE></BODY></HTML>\r\n");
    std::fwrite(start, 1, size_t(w - start), out);
    std::fclose(out);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Answers the export's save dialog with one name and its messages with OK.
class BenchDialogs : public Dialogs {
public:
    QString path;
    QStringList texts;
    Answer message(QWidget*, const QString&, const QString& text, MessageIcon, MessageButtons) override
    {
        texts << text;
        return Answer::Ok;
    }
    QString saveFileName(QWidget*, const FileDialogSpec&) override { return path; }
    QString openFileName(QWidget*, const FileDialogSpec&) override { return {}; }
};

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Ours and the floor's median with their spread, and the ratio taken round by round.
void report(const char* what, const std::vector<double>& ours, const std::vector<double>& floor, const char* floorName)
{
    Samples a, b, ratio;
    for (size_t r = 0; r < ours.size(); ++r) {
        a.add(ours[r]);
        b.add(floor[r]);
        ratio.add(ours[r] / floor[r]);
    }
    std::printf("  %-34s %8.3f s (%.3f–%.3f)   %-26s %8.3f s (%.3f–%.3f)   ratio %.2f (%.2f–%.2f)\n", what,
                a.median(), a.low(), a.high(), floorName, b.median(), b.low(), b.high(), ratio.median(), ratio.low(),
                ratio.high());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void printPlan(const Database& db, const SalesQuery& q)
{
    const ResultSet plan = db.query(QStringLiteral("explain query plan ") + q.sql(), q.params());
    std::printf("  plan of the month search:\n");
    for (int r = 0; r < plan.recordCount(); ++r)
        std::printf("    %s\n", qPrintable(plan.value(r, plan.fieldCount() - 1).toString()));
}

// One export alone in a child process, for its peak memory.
QString childPeak(const QString& self, const QString& file, const QString& out)
{
    QProcess child;
    child.start(self, {QStringLiteral("--export-only"), file, out});
    child.waitForFinished(-1);
    QStringList peaks = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
    const QString opened = peaks.takeFirst();
    return QStringLiteral("%1 MiB once the file is open; after so many records: %2 (MiB)").arg(opened, peaks.join(u' '));
}

// One export as the window runs it, with the peak memory noted as the records go by: it
// must stay level however many are written.
int exportOnly(const QString& file, const QString& out)
{
    AppContext ctx;
    ctx.db.emplace(OpenDataFile(file, key));
    std::printf("%.1f", peakMiB());
    const SalesQuery all = SalesQuery::opening();
    ExportProgress progress(nullptr);
    WriteHtmlFile(out, QueryRows(ctx.database(), all.sql(), all.params()), [&](qint64 records) {
        if (records % 250000 == 0)
            std::printf(" %lld:%.1f", records, peakMiB());
        return progress.keepGoing(records);
    });
    std::printf(" end:%.1f\n", peakMiB());
    return 0;
}

void run(int count, int rounds, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("sales-%1.db").arg(count));
    const double built = QFile::exists(path) ? 0 : seconds([&] {
        Database created = Database::create(path, key);
        CreateSchema(created);
        FillBenchSales(created, count);
    });
    AppContext ctx;
    ctx.db.emplace(OpenDataFile(path, key));
    ctx.session = {QStringLiteral("admin"), true};
    BenchDialogs dialogs;
    ctx.dialogs = &dialogs;
    const Database& db = ctx.database();
    std::printf("N=%d sales (file built in %.1f s), %d rounds, median (min–max); ratios round by round\n", count, built, rounds);

    const SalesQuery opening = SalesQuery::opening();
    const SalesQuery month = SalesQuery::range(QDate(2025, 3, 1), QDate(2025, 3, 31));
    long long rows = 0, monthRows = 0;
    engineSeconds(db, opening, &rows); // the page cache warm for both sides alike
    const std::vector<quint16> gbk = gbkTable();
    std::vector<double> queryOnly, fromFullList, engineOpen, windowOpen, engineMonth, windowMonth, floorExport, ourExport;
    QString shownTotals;
    const QString ours = QDir(folder).filePath(QStringLiteral("Export.html"));
    const QString least = QDir(folder).filePath(QStringLiteral("floor.html"));
    dialogs.path = ours;
    for (int r = 0; r < rounds; ++r) {
        engineOpen.push_back(engineSeconds(db, opening, &rows));
        auto* window = new frmxsjl(ctx);
        windowOpen.push_back(seconds([&] {
            window->show();
            QCoreApplication::processEvents();
        }));
        shownTotals = window->findChild<QLabel*>(QStringLiteral("lblrecord"))->text() + " records, profit " +
                      window->findChild<QLabel*>(QStringLiteral("lbllirun"))->text();
        engineMonth.push_back(engineSeconds(db, month, &monthRows));
        window->findChild<QDateEdit*>(QStringLiteral("dtp"))->setDate(month.from);
        window->findChild<QDateEdit*>(QStringLiteral("dtp1"))->setDate(month.to);
        fromFullList.push_back(seconds([&] {
            window->searchRange();
            QCoreApplication::processEvents();
        }));
        window->refresh(); // a day's list on show, so the next search costs the search alone
        QCoreApplication::processEvents();
        windowMonth.push_back(seconds([&] {
            window->searchRange();
            QCoreApplication::processEvents();
        }));
        delete window;
        ResultSet held; // freed after the clock stops, as the window's list is
        queryOnly.push_back(seconds([&] { held = RunSalesQuery(db, opening); }));
        // The first of the two exports changes every round, so neither always writes over a warm disk.
        const auto floorRound = [&] { floorExport.push_back(floorExportSeconds(db, opening, least, gbk)); };
        const auto ourRound = [&] {
            ourExport.push_back(seconds([&] { ExportResultToHtml(ctx, nullptr, QueryRows(db, opening.sql(), opening.params())); }));
        };
        if (r % 2) {
            ourRound();
            floorRound();
        } else {
            floorRound();
            ourRound();
        }
    }
    report("open frmxsjl (query, grid, totals)", windowOpen, engineOpen, "engine stepping");
    std::printf("    %lld rows; %s\n", rows, qPrintable(shownTotals));
    report("  of it the statement into a result", queryOnly, engineOpen, "engine stepping");
    report("month search (range, grid, totals)", windowMonth, engineMonth, "engine stepping");
    std::printf("    %lld rows in March 2025\n", monthRows);
    report("  the same, replacing the full list", fromFullList, engineMonth, "engine stepping");
    printPlan(db, month);
    report("export of the opening list", ourExport, floorExport, "engine + same bytes, direct");
    const QByteArray a = fileBytes(ours), b = fileBytes(least);
    if (a != b && qEnvironmentVariableIsSet("BENCH_KEEP")) {
        QFile::copy(ours, qEnvironmentVariable("BENCH_KEEP") + "/ours.html");
        QFile::copy(least, qEnvironmentVariable("BENCH_KEEP") + "/floor.html");
    }
    std::printf("    files %s (%.1f MiB); last message: %s\n", a == b ? "byte for byte equal" : "DIFFER", a.size() / 1048576.0,
                qPrintable(dialogs.texts.value(dialogs.texts.size() - 1)));
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("  peak memory of one export alone in a fresh process: %s\n", qPrintable(childPeak(self, path, ours)));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        if (args.value(0) == QStringLiteral("--export-only"))
            return exportOnly(args.value(1), args.value(2));
        if (args.value(0) == QStringLiteral("--floor-only")) {
            const Database db = OpenDataFile(args.value(1), key);
            std::printf("%.3f s\n", floorExportSeconds(db, SalesQuery::opening(), args.value(2), gbkTable()));
            return 0;
        }
        const int count = args.isEmpty() ? 1000000 : args[0].toInt();
        const int rounds = args.size() < 2 ? 5 : args[1].toInt();
        if (count < 1 || rounds < 1) {
            std::fprintf(stderr, "usage: bench_records [N] [rounds]\n");
            return 2;
        }
        QTemporaryDir dir;
        if (!dir.isValid())
            return 1;
        run(count, rounds, args.size() > 2 ? args[2] : dir.path());
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
