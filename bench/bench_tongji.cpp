// bench_tongji: the sales statistics on a large shop. Reading the figures the window shows
// on opening (this month by day) and after switching to three years by month, each beside
// the engine alone running the same statements in the same run, rounds alternated; the
// charts are built and drawn apart; the plans of the statements are shown.
// Usage: bench_tongji [N] [rounds] [folder]   (default 1000000 sales, 7 rounds; a folder
//        keeps the data file for the next run)
#include "AppContext.h"
#include "Database.h"
#include "EngineFloor.h"
#include "SalesStatistics.h"
#include "Schema.h"
#include "StatisticsCharts.h"
#include "frmtongji.h"
#include "sqlcipher/DataFile.h"

#include <QApplication>
#include <QChart>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Used both to create and to open the data file, so files kept in a folder from earlier runs no
// longer open if it changes.
const QString key = QStringLiteral("bench-key");
// Three years including one leap day, counted with both ends: 1096 days, so the first day is today
// minus 1095.
constexpr int Days = 3 * 365 + 1;

// count sales spread evenly over the three years up to today, of 50,000 goods, prices with
// two decimals, one profit in fifty missing; 100,000 purchases over the same days; 50,000
// goods in five categories. One statement each, so that the shop is made by the engine.
void fillShop(Database& db, int count, QDate first)
{
    // Bound by number: ?1 is the first day, ?2 the count of sales, ?3 the days.
    const Params from = {first, count, Days};
    // Integer division spreads the days: of 1,000,000 sales, i = 999999 gives 999999 * 1096 /
    // 1000000 = 1095, which is today. 7919 shares no factor with 50000, so 50,000 sales in a row
    // touch every good once, in scattered order. As 5 and 1000 divide 50000, name and category
    // follow from the goods number and match its row in Huopin: i = 1 gives HP0007919, 货品919, 配饰,
    // bought at 435.03 and sold at 435.04.
    db.exec(QStringLiteral(
                "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?2) "
                "insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, xRukujia, xXiaojia, xLirun) "
                "select date(?1, '+' || (i * ?3 / ?2) || ' days'), printf('HP%07d', i * 7919 % 50000), "
                "'货品' || (i * 7919 % 1000), substr('男装女装童装鞋类配饰', 1 + 2 * (i * 7919 % 5), 2), 1 + i % 5, '件', "
                "(500 + i * 7919 % 50000 * 37 % 50000) / 100.0, "
                "round((500 + i * 7919 % 50000 * 37 % 50000) / 100.0 + (i % 900) / 100.0, 2), "
                "case when i % 50 = 0 then null else round((i % 900) / 100.0 * (1 + i % 5), 2) end from n"),
            from);
    // ?2 is not used here, but SQLite counts parameters up to the highest number, ?3, so the same
    // three values fit. About 91 purchases fall on each day.
    db.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < 100000) "
                           "insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum, jBak) "
                           "select date(?1, '+' || (i * ?3 / 100000) || ' days'), printf('HP%07d', i % 50000), "
                           "'王店长', 5 + i % 400, 1 + i % 20, '' from n"),
            from);
    // Category and name use the same remainders as the sales do, and jiecun is kept equal to hNum
    // * hRukujia: i = 125 has 5 pieces at 130, so 650.
    db.exec(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < 50000) "
                           "insert into Huopin (hNo, hLeibie, hName, hNum, hRukujia, jiecun) "
                           "select printf('HP%07d', i), substr('男装女装童装鞋类配饰', 1 + 2 * (i % 5), 2), "
                           "'货品' || (i % 1000), i % 120, 5 + i % 400, (i % 120) * (5 + i % 400) from n"));
}

struct Spread {
    double median, low, high;
};

// Takes a copy to sort, so the caller's figures stay in round order, which printRow needs for its
// ratios. Needs at least one value; with an even number the median is the upper of the middle two.
Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// The statements the window runs for range, with their parameters as the engine is given them.
std::vector<std::pair<QString, std::vector<QByteArray>>> statements(const Database& db, DateRange range, QDate today)
{
    // The same yyyy-MM-dd text that date() stores in fillShop; in this form comparing text also
    // compares dates.
    const auto iso = [](QDate d) { return d.toString(Qt::ISODate).toUtf8(); };
    const DateRange before = PreviousRange(range);
    // salesBetween comes twice with different dates: once for the range before, once for today
    // alone.
    return {{StatisticsSql::salesByDay, {iso(range.from), iso(range.to)}},
            {StatisticsSql::salesBetween, {iso(before.from), iso(before.to)}},
            {StatisticsSql::goodsSold(db, range), {iso(range.from), iso(range.to)}},
            {StatisticsSql::stockByCategory(db), {}},
            {StatisticsSql::salesBetween, {iso(today), iso(today)}},
            {StatisticsSql::purchasesBetween, {iso(today), iso(today)}}};
}

// The statement texts are made anew on each call, so making them counts towards the engine's time.
// The rows are stepped on the raw handle of the same connection that GatherStatistics reads
// through.
void engineAlone(const Database& db, DateRange range, QDate today)
{
    for (const auto& [sql, params] : statements(db, range, today))
        StepEverything(db.dataFile().handle(), sql.toUtf8(), params);
}

// Builds the four charts and draws each at the window's size.
void drawCharts(const SalesStatistics& s)
{
    // Only a surface to paint on: its pixels are never read, so it is not cleared between charts.
    QImage image(700, 440, QImage::Format_ARGB32_Premultiplied);
    for (QChart* chart : {SalesChart(s), GoodsChart(s.topProfit, true), GoodsChart(s.topQuantity, false),
                          StockChart(s.stock)}) {
        // The scene takes ownership of the chart and deletes it at the end of each turn. The
        // painter, declared later, is destroyed first, which frees the image for the next turn's
        // painter.
        QGraphicsScene scene;
        scene.addItem(chart);
        chart->resize(image.size());
        // A layout is otherwise worked out when its event is delivered, and no events are
        // processed here; without this the chart could be drawn with its old geometry.
        chart->layout()->activate();
        QPainter painter(&image);
        scene.render(&painter);
    }
}

// Both lists must hold one figure per round in the same order. The ratio shown is the median of
// the rounds' ratios, not the ratio of the medians: ours 2, 4, 9 over floor 1, 4, 3 gives 2, 1, 3
// and so 2, where the medians alone would give 4 / 3.
void printRow(const char* what, const std::vector<double>& ours, const std::vector<double>& floor)
{
    const Spread a = spread(ours), b = spread(floor);
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / floor[i]);
    const Spread r = spread(ratios);
    std::printf("  %-32s %8.4f s (%.4f–%.4f)   engine alone %8.4f s (%.4f–%.4f)   ratio %.3f (%.3f–%.3f)\n", what,
                a.median, a.low, a.high, b.median, b.low, b.high, r.median, r.low, r.high);
}

void printPlans(const Database& db, DateRange range, QDate today)
{
    std::printf("plans (three years):\n");
    for (const auto& [sql, params] : statements(db, range, today)) {
        Params bound;
        for (const QByteArray& p : params)
            bound << QString::fromUtf8(p);
        // EXPLAIN QUERY PLAN only describes the statement and does not run it; the readable text
        // is its fourth column, index 3.
        const ResultSet plan = db.query(QStringLiteral("explain query plan ") + sql, bound);
        std::printf("  %s\n", qPrintable(sql.left(60)));
        for (int r = 0; r < plan.recordCount(); ++r)
            std::printf("      %s\n", qPrintable(plan.value(r, 3).toString()));
    }
}

// A failure would otherwise wait on a message box.
class StderrDialogs : public Dialogs {
public:
    Answer message(QWidget*, const QString& title, const QString& text, MessageIcon, MessageButtons) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return Answer::Ok;
    }
    QString saveFileName(QWidget*, const FileDialogSpec&) override { return {}; }
    QString openFileName(QWidget*, const FileDialogSpec&) override { return {}; }
};

// The window as the operator meets it: opened on this month (read, charts built, first
// paint), then switched to the three years by month.
void timeWindow(AppContext& ctx, DateRange years, double* opening, double* switching)
{
    // Held outside both timed steps, so the second works on the window the first opened, and
    // closing it counts in neither.
    std::unique_ptr<frmtongji> window;
    *opening = seconds([&] {
        window = std::make_unique<frmtongji>(ctx);
        window->show();
        // show() leaves painting to events; processing them here brings what is pending into the
        // timed span.
        QApplication::processEvents();
    });
    *switching = seconds([&] {
        // Both widgets are found by object name, and findChild returns null for an unknown one, so
        // renaming them in the window means changing these lines too. setChecked() emits toggled()
        // but not clicked().
        window->findChild<QDateEdit*>(QStringLiteral("dtp"))->setDate(years.from);
        window->findChild<QRadioButton*>(QStringLiteral("optyue"))->setChecked(true);
        QApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    // Declared before ctx, so the database is closed before the temporary folder is removed.
    QTemporaryDir temp;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : temp.path();
    // The count in the name keeps shops of different sizes apart in a kept folder.
    const QString path = QDir(folder).filePath(QStringLiteral("tongji-%1.dll").arg(count));
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(1 - Days);
    if (!QFile::exists(path)) {
        // Lives only in this block, so the connection that made the file is closed before the file
        // is opened again below.
        Database made = Database::create(path, key);
        CreateSchema(made);
        const double built = seconds([&] { fillShop(made, count, first); });
        std::printf("made %d sales from %s to %s in %.1f s\n", count, qPrintable(first.toString(Qt::ISODate)),
                    qPrintable(today.toString(Qt::ISODate)), built);
    }
    StderrDialogs dialogs;
    AppContext ctx;
    // Only a pointer is kept, so dialogs is declared first and outlives ctx.
    ctx.dialogs = &dialogs;
    ctx.db.emplace(OpenDataFile(path, key));
    const Database& db = *ctx.db;

    const DateRange month{QDate(today.year(), today.month(), 1),
                          QDate(today.year(), today.month(), today.daysInMonth())};
    // Widened to whole months: with today 2026-03-15 the sales begin on 2023-03-16 and the range
    // runs from 2023-03-01 to 2026-03-31, which touches 37 months.
    const DateRange years{QDate(first.year(), first.month(), 1), month.to};
    struct Case {
        const char* name;
        DateRange range;
        Grouping grouping;
        std::vector<double> ours, floor, charts;
    };
    // The last two cases share a range, so the engine alone does the same work for both and only
    // the grouping differs.
    std::vector<Case> cases = {{"opening: this month by day", month, Grouping::Day, {}, {}, {}},
                               {"three years by month", years, Grouping::Month, {}, {}, {}},
                               {"three years by day", years, Grouping::Day, {}, {}, {}}};
    std::vector<double> windowOpening, windowOpeningFloor, windowSwitching, windowSwitchingFloor;
    // One round unmeasured, so every measured round finds the file in the system's cache.
    for (Case& c : cases) {
        GatherStatistics(db, c.range, c.grouping, today);
        engineAlone(db, c.range, today);
    }
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            // Outside the lambdas, so the charts below can be drawn from it whichever side went
            // first.
            SalesStatistics s;
            const auto ours = [&] { c.ours.push_back(seconds([&] { s = GatherStatistics(db, c.range, c.grouping, today); })); };
            const auto floor = [&] { c.floor.push_back(seconds([&] { engineAlone(db, c.range, today); })); };
            // The side that goes second may gain from pages the first has just read, so the lead
            // changes each round.
            if (r % 2) {
                floor();
                ours();
            } else {
                ours();
                floor();
            }
            c.charts.push_back(seconds([&] { drawCharts(s); }));
        }
        double opening = 0, switching = 0;
        const auto window = [&] {
            timeWindow(ctx, years, &opening, &switching);
            windowOpening.push_back(opening);
            windowSwitching.push_back(switching);
        };
        // The floor is the statements alone, without charts or painting, so the window's ratio
        // includes the cost of those.
        const auto floors = [&] {
            windowOpeningFloor.push_back(seconds([&] { engineAlone(db, month, today); }));
            windowSwitchingFloor.push_back(seconds([&] { engineAlone(db, years, today); }));
        };
        if (r % 2) {
            floors();
            window();
        } else {
            window();
            floors();
        }
    }
    std::printf("N=%d sales, %d rounds alternated, median (min–max)\n", count, rounds);
    std::printf("reading the figures (every statement of the window, into what it shows):\n");
    for (const Case& c : cases)
        printRow(c.name, c.ours, c.floor);
    std::printf("the whole window (reading, charts, first paint):\n");
    printRow("opening on this month", windowOpening, windowOpeningFloor);
    printRow("switching to three years by month", windowSwitching, windowSwitchingFloor);
    std::printf("building and drawing the four charts at 700×440, apart:\n");
    for (const Case& c : cases) {
        const Spread s = spread(c.charts);
        std::printf("  %-32s %8.4f s (%.4f–%.4f)\n", c.name, s.median, s.low, s.high);
    }
    // Comes after all measuring, so these statements fall into no figure.
    printPlans(db, years, today);
    return 0;
}
