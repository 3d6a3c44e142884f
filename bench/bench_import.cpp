// bench_import: goods imported from a CSV file as the import window does it (read, checked
// row by row, booked in one transaction) beside the same inserts bare (the engine alone,
// one statement prepared once, one transaction), each on a fresh data file, rounds
// alternated; the booking alone is shown beside the floor too, and the reading of the same
// goods from a workbook.
// Usage: bench_import [N] [rounds]   (default 100000 goods, 5 rounds)
#include "BenchSupport.h"
#include "DbError.h"
#include "GoodsImport.h"
#include "ParameterLists.h"
#include "Schema.h"
#include "SheetFiles.h"
#include "SheetReaders.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Writes one made-up catalogue as a CSV file and as a workbook, then times two ways of getting its
// goods into an empty shop. run() drives it all: it turns the CSV into a checked plan, and in each
// round times the program's read, check and booking beside bareInserts(), which is handed that
// ready plan. Each timed import or insert works on its own database from freshShop(), created
// before the clock starts. Ratios are taken within a round and only then summarised, so a machine
// that slows down midway weighs on both sides alike.
const QString key = QStringLiteral("bench-key");
// These three lists feed both writeCatalogue() and freshShop(), so the values in the file are
// already in the shop's parameter lists. A value added here reaches both, but the moduli 5, 3 and
// 5 in writeCatalogue() must follow the list lengths.
const char* const categories[] = {"上衣", "裤子", "裙子", "外套", "配饰"};
const char* const units[] = {"件", "条", "套"};
const char* const brands[] = {"海澜", "李宁", "森马", "美邦", "太平鸟"};

// Wall time from a monotonic-style elapsed timer, nanoseconds scaled to seconds. Calls may nest,
// as run() does to time the whole import and its three stages at once; an exception from the work
// passes straight through.
double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A catalogue as a shop types it into a spreadsheet: every field filled, one remark in three empty.
void writeCatalogue(const QString& path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("cannot write %1").arg(path));
    // The first three bytes are the UTF-8 byte order mark. The column order matters to
    // writeWorkbook(), which picks the quantity and the price by their positions, 6 and 7 counted
    // from 0.
    QByteArray out = "\xEF\xBB\xBF货品编号,货品名称,货品类别,货品规格,货品单位,货品品牌,货品数量,入库价格,备注\r\n";
    for (int i = 0; i < count; ++i) {
        // Values cycle with i, so every run gets the same file. Quantities go from 0 to 119 and
        // prices from 10 to 134.75 in steps of 0.25: goods 7 has quantity 7 and price 10 + 7 / 4.0
        // = 11.75.
        out += BenchGoodsNumber(i).toUtf8() + ",纯棉T恤" + QByteArray::number(i % 997) + ',' + categories[i % 5] + ",XL," +
               units[i % 3] + ',' + brands[i % 5] + ',' + QByteArray::number(i % 120) + ',' +
               QByteArray::number(10 + (i % 500) / 4.0) + ',' + (i % 3 == 0 ? "" : "春季新款") + "\r\n";
        // Written out whenever more than 1 MiB has gathered, which keeps memory flat for a large
        // count; the remainder goes out after the loop.
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

// The same catalogue as a workbook, its figures as numbers, as a spreadsheet program saves it.
void writeWorkbook(const QString& path, const SheetTable& table)
{
    // WriteSheetFile() pulls the table through this callback: the header row goes to the names
    // sink, then one record for each row from 1 on. The two vectors live outside the loop so their
    // storage is reused.
    const RowReader rows = [&table](const NamesSink& names, const RecordSink& record) {
        names(table.rows[0]);
        std::vector<QByteArray> texts;
        std::vector<RowValue> values;
        for (qsizetype r = 1; r < table.rows.size(); ++r) {
            texts.clear();
            values.clear();
            for (const QString& cell : table.rows[r])
                texts.push_back(cell.toUtf8());
            for (size_t c = 0; c < texts.size(); ++c) {
                RowValue v;
                // Quantity and price become real numbers; other filled cells stay text. An empty
                // cell, such as the remark of goods 0, is passed as a default RowValue.
                if (c == 6 || c == 7) {
                    v.type = RowValue::Type::Real;
                    v.real = texts[c].toDouble();
                } else if (!texts[c].isEmpty()) {
                    v.type = RowValue::Type::Text;
                    v.bytes = texts[c];
                }
                values.push_back(v);
            }
            // A false answer from the sink ends the reading early.
            if (!record(RowValues(values)))
                return;
        }
    };
    WriteSheetFile(path, SheetFormat::Xlsx, rows);
}

// Removing the old file first lets a path be used again in the next round, so no round inserts
// into a shop already holding these goods. Filling the lists here keeps that work out of the
// timings.
Database freshShop(const QString& path)
{
    QFile::remove(path);
    Database db = Database::create(path, key);
    CreateSchema(db);
    for (const char* c : categories)
        AddParameterValue(db, ParameterList::Category, QString::fromUtf8(c));
    for (const char* u : units)
        AddParameterValue(db, ParameterList::Unit, QString::fromUtf8(u));
    for (const char* b : brands)
        AddParameterValue(db, ParameterList::Brand, QString::fromUtf8(b));
    return db;
}

// The expected code is a parameter because success differs by call: SQLITE_OK for prepare and
// exec, SQLITE_DONE for a finished insert. The message is the connection's latest, so no other
// call on the handle may come between the failure and this check.
void check(sqlite3* h, int rc, int expected)
{
    if (rc != expected)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(h)));
}

// Each row adds ten placeholders, numbered on from the row before: two rows take parameters 1 to
// 20, and 64 rows take 640. The column order here fixes the offsets used for binding in
// bareInserts().
QByteArray insertText(int rows)
{
    QByteArray sql = "insert into Huopin (hNo, hName, hGuige, hRukujia, hLeibie, hDanwei, hNum, hPinpai, jiecun, hBak) values ";
    for (int r = 0; r < rows; ++r)
        sql += r == 0 ? "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)" : ", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    return sql;
}

// The same rows bare, the values already in hand and bound in their types: statements of
// `perStatement` rows each (the import's 64, or 1), each prepared once, in one transaction.
// A statement of many rows pays the engine's statement journal (the number columns'
// triggers can abort it) once instead of once a row.
void bareInserts(Database& db, const ImportPlan& plan, int perStatement)
{
    sqlite3* h = db.dataFile().handle();
    // IMMEDIATE takes the write lock at the start rather than at the first insert.
    check(h, sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* full = nullptr;
    const QByteArray fullText = insertText(perStatement);
    check(h, sqlite3_prepare_v2(h, fullText.constData(), -1, &full, nullptr), SQLITE_OK);
    std::vector<QByteArray> texts;
    const auto goods = plan.goods.size();
    for (qsizetype from = 0; from < goods; from += perStatement) {
        // The last batch may be short and then needs a statement of its own size. With 100000
        // goods and 64 a statement, 1562 full batches cover 99968 rows and a second statement
        // takes the remaining 32.
        const int rows = int(std::min<qsizetype>(perStatement, goods - from));
        sqlite3_stmt* st = full;
        if (rows < perStatement) {
            const QByteArray rest = insertText(rows);
            check(h, sqlite3_prepare_v2(h, rest.constData(), -1, &st, nullptr), SQLITE_OK);
        }
        // The bound pointers are used without a copy, so the buffers in texts must last until the
        // step below. They may be dropped here because every parameter is bound anew before the
        // statement is stepped again.
        texts.clear();
        for (int r = 0; r < rows; ++r) {
            const NewGoodsEntry& e = plan.goods[from + r].entry;
            const double price = e.price.toDouble();
            const double quantity = e.quantity.toDouble();
            // Parameters count from 1, so row r owns r * 10 + 1 to r * 10 + 10; row 2 binds 21 to
            // 30.
            const int at = r * 10;
            for (const QString* t : {&e.number, &e.name, &e.spec})
                texts.push_back(t->toUtf8());
            // The vector may grow between binds, but moving a QByteArray leaves its heap buffer in
            // place, so pointers bound earlier stay good.
            for (int i = 0; i < 3; ++i)
                sqlite3_bind_text(st, at + 1 + i, texts[texts.size() - 3 + i].constData(), -1, SQLITE_STATIC);
            sqlite3_bind_double(st, at + 4, price);
            for (const QString* t : {&e.category, &e.unit})
                texts.push_back(t->toUtf8());
            sqlite3_bind_text(st, at + 5, texts[texts.size() - 2].constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(st, at + 6, texts[texts.size() - 1].constData(), -1, SQLITE_STATIC);
            sqlite3_bind_double(st, at + 7, quantity);
            texts.push_back(e.brand.toUtf8());
            sqlite3_bind_text(st, at + 8, texts.back().constData(), -1, SQLITE_STATIC);
            // Column jiecun receives price times quantity, worked out here and not by the engine.
            sqlite3_bind_double(st, at + 9, price * quantity);
            texts.push_back((e.remark.isEmpty() ? QStringLiteral("有待添加中...") : e.remark).toUtf8());
            sqlite3_bind_text(st, at + 10, texts.back().constData(), -1, SQLITE_STATIC);
        }
        check(h, sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
        // Only the short statement is finalized inside the loop; full is kept for reuse and
        // finalized once after it.
        if (st != full)
            sqlite3_finalize(st);
    }
    sqlite3_finalize(full);
    check(h, sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
}

void run(int count, int rounds)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    writeCatalogue(csv, count);
    // The plan the floor inserts, made once outside the clock.
    Database planned = freshShop(dir.filePath(QStringLiteral("plan.db")));
    const SheetTable table = ReadSheetFile(csv, TextEncoding::Detect);
    const ImportPlan plan = PlanGoodsImport(planned, table, GuessMapping(table.rows[0]), MissingListValue::Add);
    // A plan with errors or missing rows would make the floor insert fewer goods than the file
    // holds, and the comparison would mean nothing, so the run stops before any timing.
    if (!plan.errors.isEmpty() || plan.goods.size() != count)
        throw DbError(QStringLiteral("the catalogue does not check: %1").arg(plan.errors.value(0).text));
    const QString xlsx = dir.filePath(QStringLiteral("goods.xlsx"));
    writeWorkbook(xlsx, table);
    Samples whole, reading, checking, booking, floor, single, wholeRatio, bookingRatio, workbook;
    for (int r = 0; r < rounds; ++r) {
        double w = 0, rd = 0, c = 0, b = 0, f = 0, one = 0;
        const auto ours = [&] {
            Database db = freshShop(dir.filePath(QStringLiteral("ours.db")));
            // The outer time covers the three stages and also the release of the table and the
            // plan, which go out of scope inside it, so w is slightly more than rd + c + b.
            w = seconds([&] {
                SheetTable t;
                rd = seconds([&] { t = ReadSheetFile(csv, TextEncoding::Detect); });
                ImportPlan p;
                c = seconds([&] { p = PlanGoodsImport(db, t, GuessMapping(t.rows[0]), MissingListValue::Add); });
                b = seconds([&] { BookGoodsImport(db, p); });
            });
        };
        const auto bare = [&] {
            Database db = freshShop(dir.filePath(QStringLiteral("floor.db")));
            f = seconds([&] { bareInserts(db, plan, 64); });
            // The one-row variant gets a separate file, so it too starts from an empty table.
            Database byRow = freshShop(dir.filePath(QStringLiteral("rows.db")));
            one = seconds([&] { bareInserts(byRow, plan, 1); });
        };
        workbook.add(seconds([&] {
            // The header counts as a row: 100000 goods must read back as 100001 rows.
            if (ReadSheetFile(xlsx, TextEncoding::Detect).rows.size() != count + 1)
                throw DbError(QStringLiteral("the workbook reads back short"));
        }));
        // Even rounds run the import first and odd rounds the floor first, so neither side always
        // gains from what the other left warm.
        if (r % 2 == 0) {
            ours();
            bare();
        } else {
            bare();
            ours();
        }
        whole.add(w);
        reading.add(rd);
        checking.add(c);
        booking.add(b);
        floor.add(f);
        single.add(one);
        // With an import of 1.2 s and bare inserts of 0.8 s this adds 1.5. The divisor is the
        // 64-row floor, not the one-row variant.
        wholeRatio.add(w / f);
        bookingRatio.add(b / f);
        std::printf("  round %d: import %.3f s (booking %.3f s), bare inserts %.3f s (one a statement %.3f s), ratio %.3f\n",
                    r + 1, w, b, f, one, w / f);
        std::fflush(stdout);
    }
    std::printf("%d goods from a CSV file of %.1f MiB (as .xlsx %.1f MiB)\n", count, QFileInfo(csv).size() / 1048576.0,
                QFileInfo(xlsx).size() / 1048576.0);
    PrintSeconds("import (read, check, book)", whole);
    PrintSeconds("its reading of the file", reading);
    PrintSeconds("its checks", checking);
    PrintSeconds("its booking alone", booking);
    PrintSeconds("the same inserts bare", floor);
    PrintSeconds("bare, one goods a statement", single);
    PrintSeconds("reading the same goods from .xlsx", workbook);
    PrintRatio("import / bare inserts", wholeRatio);
    PrintRatio("booking / bare inserts", bookingRatio);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    try {
        run(args.isEmpty() ? 100000 : args[0].toInt(), args.size() < 2 ? 5 : args[1].toInt());
    } catch (const Failure& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
