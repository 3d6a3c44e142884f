// bench_upkeep: the goods maintenance list's search against the goods query's and the
// engine alone, and the detail editor's save against a bare engine update, on one shop.
// Usage: bench_upkeep [N [ROUNDS]]   (default 1000000 goods, 9 rounds)
#include "BenchSupport.h"
#include "AppContext.h"
#include "Columns.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "frmchahuo.h"
#include "frmmodhuo.h"
#include "frmxiugai.h"
#include "GoodsUpkeep.h"
#include "ResultGrid.h"
#include "Schema.h"
#include "SortOptions.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {


// Every question answered Yes, every notice taken; a bench has no one to click.
class YesDialogs : public Dialogs {
public:
    // One object serves the whole run, so the count benchSave prints also includes anything the
    // search windows asked earlier.
    int shown = 0;
    Answer message(QWidget*, const QString&, const QString&, MessageIcon, MessageButtons buttons) override
    {
        ++shown;
        // Yes goes only to a Yes/No question. The editor asks one before it updates, so another
        // answer here would leave the timed save without its update.
        return buttons == MessageButtons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString saveFileName(QWidget*, const FileDialogSpec&) override { return {}; }
    QString openFileName(QWidget*, const FileDialogSpec&) override { return {}; }
};

// The engine alone on the list's statement: prepare, bind, step, read every column.
double engineSearch(const Database& db, const QString& column, const QString& text, long long* rows)
{
    // A column name can't be bound, so it is spliced in from SortOptions; the searched text is
    // bound. A % or _ typed in the text still works as a wildcard of like.
    const QByteArray sql = (QStringLiteral("select ") + GoodsGridColumns + QStringLiteral(" from Huopin where ")
                            + column + QStringLiteral(" like '%' || ? || '%' order by ") + column)
                               .toUtf8();
    QElapsedTimer timer;
    timer.start();
    *rows = StepEverything(db.dataFile().handle(), sql, {text.toUtf8()});
    // Times are kept in seconds throughout and scaled only when printed: 2,500,000 ns is 0.0025
    // here and 2.5 ms after print's factor of 1e3.
    return double(timer.nsecsElapsed()) / 1e9;
}

// A search as the operator starts it: text typed, the button clicked, the grid drawn.
template <class Window> double windowSearch(Window& window, const QString& text)
{
    // Both windows must keep the object names txtCha and cmdcha: findChild gives null for a
    // missing one, and the result is used unchecked.
    window.template findChild<QLineEdit*>(QStringLiteral("txtCha"))->setText(text);
    auto* button = window.template findChild<QPushButton*>(QStringLiteral("cmdcha"));
    QElapsedTimer timer;
    timer.start();
    button->click();
    // click() has run the directly connected slots when it returns, but painting is only queued.
    // Handling the events inside the timed stretch makes drawing the grid count, which is also why
    // benchSearch shows the windows first.
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

void print(const char* what, const Samples& s, double scale, const char* unit)
{
    std::printf("  %-34s median %9.3f %s  (min %9.3f, max %9.3f)\n", what, s.median() * scale, unit, s.low() * scale,
                s.high() * scale);
}

// Rounds alternate the contenders so that a slow stretch of the machine hits all alike;
// each round also rotates which one goes first.
void alternate(int rounds, std::vector<std::pair<Samples*, std::function<double()>>> contenders)
{
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < contenders.size(); ++i) {
            // With three contenders the rounds run 0 1 2, then 1 2 0, then 2 0 1, so in 9 rounds
            // each goes first three times.
            auto& c = contenders[(i + size_t(r)) % contenders.size()];
            // Each contender times itself and returns seconds, so setting up a run outside its own
            // clock costs it nothing.
            c.first->add(c.second());
        }
}

void benchSearch(AppContext& ctx, int rounds)
{
    frmxiugai list(ctx);
    frmchahuo query(ctx);
    list.show();
    query.show();
    // Gets the windows' first painting and queued start-up work out of the way before anything is
    // timed.
    QCoreApplication::processEvents();

    const struct {
        const char* label;
        // The same index picks the engine's column and the entry of cmbCha in both windows, so the
        // boxes must list the options in SortOptions order, or the contenders would search
        // different columns.
        int option; // SortOptions row
        const char* text;
    } searches[] = {{"name contains 衬衫", 3, "衬衫"}, {"number contains 00012", 0, "00012"}, {"every number", 0, ""}};
    for (const auto& s : searches) {
        const QString column = SortOptions.at(size_t(s.option)).column;
        const QString text = QString::fromUtf8(s.text);
        list.findChild<QComboBox*>(QStringLiteral("cmbCha"))->setCurrentIndex(s.option);
        query.findChild<QComboBox*>(QStringLiteral("cmbCha"))->setCurrentIndex(s.option);
        long long rows = 0;
        engineSearch(ctx.database(), column, text, &rows); // warms the page cache for all alike
        Samples engine, maintenance, goodsQuery;
        // The lambdas hold references to this pass's locals, which is sound because alternate runs
        // them all before it returns. rows is overwritten by each engine run, not added up.
        alternate(rounds, {{&engine, [&] { return engineSearch(ctx.database(), column, text, &rows); }},
                           {&maintenance, [&] { return windowSearch(list, text); }},
                           {&goodsQuery, [&] { return windowSearch(query, text); }}});
        std::printf("search, %s (%lld goods found)\n", s.label, rows);
        print("engine alone", engine, 1e3, "ms");
        print("maintenance list (frmxiugai)", maintenance, 1e3, "ms");
        print("goods query (frmchahuo)", goodsQuery, 1e3, "ms");
        // Ratios of medians: 30 ms for the list against 20 ms for the query prints 1.50, and above
        // 1 means the list is slower.
        std::printf("  ratio list / query %.2f, list / engine %.2f\n", maintenance.median() / goodsQuery.median(),
                    maintenance.median() / engine.median());
    }
}

// The floor of a save: one bound update of one row by its key, in its own transaction,
// with the same journal and sync as the program's connection.
double engineUpdate(Database& db, qint64 id, int round)
{
    sqlite3* h = db.dataFile().handle();
    // The round number gives the row a new name each time, so every update really changes its
    // content.
    const QByteArray name = QByteArray("裸更新") + QByteArray::number(round);
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* st = nullptr;
    check(h, sqlite3_prepare_v2(h, "update Huopin set hName = ? where ID = ?", -1, &st, nullptr), SQLITE_OK);
    // SQLITE_STATIC tells SQLite not to copy the bytes, so name has to stay alive and unchanged
    // until the statement is finalized.
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, id);
    // No transaction is open, so this step also commits, and the journal and sync fall inside the
    // timing. It returns SQLITE_DONE even when no row has the ID, so the caller must pass one that
    // exists.
    check(h, sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    return double(timer.nsecsElapsed()) / 1e9;
}

// What the journal costs outside the engine: a page-sized file written and synced.
double fileSync(const QString& path)
{
    QFile file(path);
    const QByteArray page(4096, 'x');
    QElapsedTimer timer;
    // The clock covers opening too: the first call creates the file, later ones truncate it to
    // nothing and write it again.
    timer.start();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("cannot write %1").arg(path));
    file.write(page);
    SyncOpenFile(file);
    file.close();
    return double(timer.nsecsElapsed()) / 1e9;
}

void benchSave(AppContext& ctx, YesDialogs& dialogs, int count, int rounds, const QString& folder)
{
    Database& db = ctx.database();
    // The three kinds of save take neighbouring rows, id, id + 1 and id + 2, so none overwrites
    // another's goods. The smallest N, 10, gives 5, 6 and 7.
    const qint64 id = count / 2;
    // This grid is never shown; it only turns the row of id into the goods number that the editor
    // is opened with.
    ResultGrid list;
    LoadGrid(list, GoodsGridRow(db, id));
    frmmodhuo editor(ctx, list.cellText(list.currentRow(), 2)); // the goods number
    editor.show();
    QCoreApplication::processEvents(); // lists and the find of the picked goods
    auto* name = editor.findChild<QLineEdit*>(QStringLiteral("txthName"));
    auto* save = editor.findChild<QPushButton*>(QStringLiteral("cmdsave"));
    // One counter for all three kinds of save, so no name comes twice: the first round uses 1, 2
    // and 3, and the second, starting with dataSave, gives it 4, the bare update 5 and the editor
    // 6.
    int round = 0;
    // Filled by position with nothing but strings, so a changed member order in GoodsDetails could
    // still compile and put values into the wrong fields.
    const GoodsDetails details{QStringLiteral("HP-BENCH"), QStringLiteral("男装"), QString(), QStringLiteral("L"),
                               QStringLiteral("件"), QStringLiteral("北屿"), QStringLiteral("3"),
                               QStringLiteral("12.5"), QStringLiteral("有待添加中...")};

    Samples windowSave, dataSave, bare, sync;
    // In the database's own folder, so that the probe writes to the same file system as the saves
    // it is compared with.
    const QString syncPath = QDir(folder).filePath(QStringLiteral("sync-probe"));
    // Five times the search rounds: the default 9 gives 45 samples of each contender.
    alternate(rounds * 5,
              {{&windowSave,
                [&] {
                    name->setText(QStringLiteral("编辑%1").arg(++round));
                    QElapsedTimer timer;
                    timer.start();
                    // No events are handled afterwards, unlike in windowSearch, so repainting that
                    // the save leaves queued is not counted.
                    save->click(); // the checks, the taken-number test, the question, the update
                    return double(timer.nsecsElapsed()) / 1e9;
                }},
               {&dataSave,
                [&] {
                    GoodsDetails d = details;
                    d.name = QStringLiteral("数据%1").arg(++round);
                    QElapsedTimer timer;
                    timer.start();
                    // Called for its cost alone, as the editor makes the same test before saving;
                    // the answer is dropped. After the first save HP-BENCH belongs to id + 1
                    // itself.
                    NumberTakenByOther(db, d.number, id + 1);
                    SaveGoodsDetails(db, id + 1, d);
                    return double(timer.nsecsElapsed()) / 1e9;
                }},
               {&bare, [&] { return engineUpdate(db, id + 2, ++round); }},
               {&sync, [&] { return fileSync(syncPath); }}});
    std::printf("save of one goods (%d saves each, %d messages answered)\n", int(bare.size()), dialogs.shown);
    print("editor's save (frmmodhuo)", windowSave, 1e3, "ms");
    print("number test + SaveGoodsDetails", dataSave, 1e3, "ms");
    print("engine alone: one-row update", bare, 1e3, "ms");
    print("file write + fsync, 4 KiB", sync, 1e3, "ms");
    std::printf("  editor beyond the bare update: %.3f ms (median difference)\n",
                (windowSave.median() - bare.median()) * 1e3);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication, which loads the platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int count = args.size() > 0 ? args[0].toInt() : 1000000;
    const int rounds = args.size() > 1 ? args[1].toInt() : 9;
    // toInt gives 0 for text that is no number, so a mistyped argument ends here as well.
    if (count < 10 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_upkeep [N [ROUNDS]]  (N at least 10 goods)\n");
        return 2;
    }

    // Declared outside the try block so that the folder is removed only after the database
    // connection in it has been closed.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    try {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.db"));
        QElapsedTimer timer;
        timer.start();
        {
            // The inner block closes the creating connection, so the benches run on one opened
            // afresh by OpenDataFile. The build time printed below includes that closing.
            Database created = Database::create(path, QStringLiteral("bench-key"));
            CreateSchema(created);
            FillBenchGoods(created, count);
        }
        std::printf("N=%d goods (file built in %.1f s), %d rounds, folder %s\n", count,
                    double(timer.nsecsElapsed()) / 1e9, rounds, qPrintable(dir.path()));
        // Declared before ctx, which holds only a pointer to it, so it outlives the context.
        YesDialogs dialogs;
        AppContext ctx;
        ctx.db = OpenDataFile(path, QStringLiteral("bench-key"));
        ctx.dialogs = &dialogs;
        // Searches go first, while the goods are still as filled; benchSave renames some of them.
        benchSearch(ctx, rounds);
        benchSave(ctx, dialogs, count, rounds, dir.path());
    } catch (const DbError& e) {
        std::fprintf(stderr, "engine failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
