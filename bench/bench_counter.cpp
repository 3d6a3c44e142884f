// bench_counter: the checkout on a large shop, each figure beside its floor in the same run,
// rounds alternated one by one.
//   scan:     Enter in the checkout's number box to the line drawn (every event it queued
//             run, the window's repaint included), against the engine's own look-up of that
//             goods by number (prepared, bound, stepped, every column read; and the same with
//             the statement kept); and against a plain Qt till: that look-up and its line
//             appended to a bare table of the same columns, with one total, in a window of
//             the checkout's size (the least a window does to show a scanned line); the scan
//             split into its handler, the events it queued and the repaint, with the area
//             repainted;
//   opening:  the checkout shown and drawn on that shop, with the statements it ran counted;
//   结账:      BookTicket of a 10-line ticket at full sync, against the same statements run
//             bare in one transaction (prepared once);
//   server:   when KESTROVA_TEST_SERVER names a running test server, 结账 there against the
//             same statements sent bare through libpq.
// Usage: bench_counter [goods] [rounds] [scan]   (default 1000000 goods, 200 rounds; "scan":
// the scan alone)
// The file goes to the temporary folder (TMPDIR), so put that on the disk to be measured.
#include "AppContext.h"
#include "BareLibPq.h"
#include "BenchServer.h"
#include "BenchSupport.h"
#include "CounterQueries.h"
#include "Database.h"
#include "DbError.h"
#include "EngineFloor.h"
#include "Installation.h"
#include "RetailPrice.h"
#include "Schema.h"
#include "TicketBooking.h"
#include "frmshouyin.h"
#include "sqlcipher/DataFile.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace {

// Main refuses a catalogue smaller than this. The bare tickets also lean on it: their fixed total
// of 199 is ten lines at 19.9, so a change here must change those texts too.
constexpr int LinesATicket = 10;

// The goods of round n: spread over the whole catalogue, so the look-ups find cold pages too.
int goodsOf(int n, int goods)
{
    // The product is taken as long long because an int would overflow from n = 271182 on. The
    // multiplier is prime, so any run of goods consecutive n gives different goods unless goods is
    // a multiple of 7919. With 1000000 goods, n = 1 gives 7919 and n = 127 gives 1005713 % 1000000
    // = 5713.
    return int((long long)n * 7919 % goods);
}

// Goods of odd number have a retail price, so a scan of one adds its line at once.
int pricedGoodsOf(int n, int goods)
{
    // Setting the lowest bit leaves an odd number alone and moves an even one up by one: 5712 and
    // 5713 both give 5713. It has to agree with the rule by which main fills lingshoujia.
    return goodsOf(n, goods) | 1;
}

// Samples are held in seconds; scale turns them into the unit printed, so 1e3 goes with "ms".
void printSide(const char* what, const Samples& s, double scale, const char* unit)
{
    std::printf("  %-34s %9.3f %s  (%.3f – %.3f)\n", what, s.median() * scale, unit, s.low() * scale, s.high() * scale);
}

// ---- scan ----

void pressEnter(QWidget* box)
{
    // sendEvent delivers at once instead of queueing, so whatever the box does on Enter has
    // finished when this function returns. The scan's handler time is read on that basis.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

// The window active and its box focused, as at a till, and drawn so, before a scan is timed.
void bringForward(QWidget* window, QWidget* box)
{
    // The checkout and the plain till take the focus from each other every round. Running the
    // queue here keeps the repaints of that change out of the timing that follows. A box without
    // focus gives only a warning, and the round still counts.
    window->activateWindow();
    box->setFocus();
    QApplication::processEvents(QEventLoop::AllEvents, 1000);
    if (!box->hasFocus())
        std::fprintf(stderr, "warning: the box of %s has no focus\n", qPrintable(window->objectName()));
}

// Its own name, else (a part Qt made) the part's name or kind after its owner's.
QString widgetName(const QWidget* w)
{
    // The recursion stops at the first widget with a name of its own, or at one without a parent.
    // The viewport Qt makes inside gridhang comes out as "gridhang>qt_scrollarea_viewport", the
    // text benchScan searches for.
    const QString name = w->objectName();
    if (!name.isEmpty() && !name.startsWith(QStringLiteral("qt_")))
        return name;
    const QString part = name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name;
    return w->parentWidget() ? widgetName(w->parentWidget()) + QLatin1Char('>') + part : part;
}

// Splits what a scan sets off after its handler: the window's repaint (its update request,
// delivered from here to be timed) and the area and widgets that repaint drew.
class RepaintWatch : public QObject {
public:
    // Installed on the application, the filter sees the events of every widget, which it needs to
    // catch the paints of the window's children. The QApplication must exist before this object
    // and outlive it.
    RepaintWatch() { qApp->installEventFilter(this); }
    ~RepaintWatch() override { qApp->removeEventFilter(this); }
    RepaintWatch(const RepaintWatch&) = delete;
    RepaintWatch& operator=(const RepaintWatch&) = delete;

    // The window is not owned. Call this again whenever the window is replaced, or the new one's
    // update requests pass by untimed.
    void watch(QWidget* window) { window_ = window; }
    // Called after the scan's handler has returned, so that painting done before or inside the
    // handler is not counted as the repaint.
    void restart()
    {
        seconds_ = 0;
        painted_ = QRegion();
        widgets_.clear();
    }
    double seconds() const { return seconds_; }
    const QStringList& widgets() const { return widgets_; }
    // The region is a union, so a spot painted twice counts once: two paints of the same 100x20
    // cell give 2000 pixels, not 4000.
    double pixels() const
    {
        double n = 0;
        for (const QRect& r : painted_)
            n += double(r.width()) * r.height();
        return n;
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        // True only while the update request sent below is being delivered. Paint events are noted
        // on their way and then handled as usual. The flag also lets that re-sent request through;
        // without it the filter would catch its own event again and recurse without end.
        if (painting_) {
            if (auto* w = qobject_cast<QWidget*>(target); w && event->type() == QEvent::Paint) {
                const QRegion region = static_cast<QPaintEvent*>(event)->region();
                // A paint region is in the widget's own coordinates. It is moved to the window's,
                // so that the regions of different widgets can be joined and overlaps found.
                painted_ += region.translated(w->mapTo(window_, QPoint()));
                const QRect r = region.boundingRect();
                widgets_ << QStringLiteral("%1 %2x%3").arg(widgetName(w)).arg(r.width()).arg(r.height());
            }
            return false;
        }
        if (target != window_ || event->type() != QEvent::UpdateRequest)
            return false;
        painting_ = true;
        QElapsedTimer t;
        t.start();
        // The event is delivered from inside the filter so that the clock encloses the whole
        // repaint. The time is added up, not set, since one scan may lead to more than one
        // repaint.
        QCoreApplication::sendEvent(target, event);
        seconds_ += double(t.nsecsElapsed()) / 1e9;
        painting_ = false;
        // The request has already been handled above; returning false would have Qt deliver it a
        // second time.
        return true;
    }

private:
    QWidget* window_ = nullptr;
    bool painting_ = false;
    double seconds_ = 0;
    QRegion painted_;
    QStringList widgets_;
};

// The look-up by number prepared once and kept, as the program keeps its statements.
class KeptLookUp {
public:
    explicit KeptLookUp(sqlite3* db)
    {
        // The statement belongs to this object and is finalized with it, so the connection must
        // stay open for as long as the object lives. Copying is barred because two copies would
        // finalize the same statement.
        check(db, sqlite3_prepare_v2(db, sql, -1, &st_, nullptr), SQLITE_OK);
    }
    ~KeptLookUp() { sqlite3_finalize(st_); }
    KeptLookUp(const KeptLookUp&) = delete;
    KeptLookUp& operator=(const KeptLookUp&) = delete;

    // Shared with the side of benchScan that prepares the statement each time, so both look-ups
    // run the same text.
    static constexpr const char* sql = "select * from Huopin where hNo = ?";

    void run(const QByteArray& number)
    {
        // SQLITE_STATIC means SQLite keeps the pointer and makes no copy: number must stay alive
        // and unchanged until the stepping is over.
        sqlite3_bind_text(st_, 1, number.constData(), int(number.size()), SQLITE_STATIC);
        double sum = 0;
        while (sqlite3_step(st_) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st_); ++c)
                sum += sqlite3_column_type(st_, c) == SQLITE_TEXT ? sqlite3_column_bytes(st_, c)
                                                                  : sqlite3_column_double(st_, c);
        // Ends the read and makes the statement ready for the next bind, which SQLite refuses on a
        // statement that has been stepped and not reset.
        sqlite3_reset(st_);
        sink_ = sum;
    }
    // The goods' number, name and spec, as a till shows them.
    QStringList shown(const QByteArray& number)
    {
        // An unknown number gives an empty list, which PlainTill::scan takes as nothing to add.
        // The texts are copied into QStrings before the reset, because the pointers SQLite hands
        // out do not survive it.
        sqlite3_bind_text(st_, 1, number.constData(), int(number.size()), SQLITE_STATIC);
        QStringList texts;
        if (sqlite3_step(st_) == SQLITE_ROW)
            for (int c : {1, 3, 4})
                texts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, c)),
                                           sqlite3_column_bytes(st_, c));
        sqlite3_reset(st_);
        return texts;
    }

private:
    sqlite3_stmt* st_ = nullptr;
    // Volatile, so that the sum over the columns counts as used and the reading cannot be
    // optimized away.
    volatile double sink_ = 0;
};

// The least a Qt window does for a scan: the look-up (statement kept), the line appended
// to a plain table of the checkout's columns and widths, the current line moved to it, one
// total shown, the box emptied. No ticket, no checks, no money rules.
class PlainTill : public QWidget {
public:
    // The till prepares a statement of its own on the given connection, so it must be destroyed
    // before that connection closes. The size comes from the checkout, so both windows have the
    // same area to draw.
    PlainTill(sqlite3* db, QSize size) : look_(db)
    {
        box_ = new QLineEdit(this);
        grid_ = new QTableWidget(0, 7, this);
        grid_->setHorizontalHeaderLabels({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("货品规格"),
                                          QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("折扣 (%)"),
                                          QStringLiteral("金额")});
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->horizontalHeader()->setStretchLastSection(true);
        // Six widths for seven columns: the last one stretches over what is left.
        const int widths[] = {120, 190, 110, 80, 70, 80};
        for (int c = 0; c < int(std::size(widths)); ++c)
            grid_->setColumnWidth(c, widths[c]);
        total_ = new QLabel(this);
        auto* line = new QHBoxLayout;
        line->addWidget(grid_, 1);
        line->addWidget(total_);
        auto* window = new QVBoxLayout(this);
        window->addWidget(box_);
        window->addLayout(line, 1);
        resize(size);
        // The box emits this on the key press and the slot is called directly, so the whole of
        // scan() runs inside pressEnter, as the checkout's handler does.
        connect(box_, &QLineEdit::returnPressed, this, &PlainTill::scan);
    }
    QLineEdit* box() const { return box_; }
    int lines() const { return grid_->rowCount(); }

private:
    void scan()
    {
        const QStringList goods = look_.shown(box_->text().toUtf8());
        if (goods.isEmpty())
            return;
        // The row count before the insert is the index of the new last row.
        const int row = grid_->rowCount();
        grid_->insertRow(row);
        const QString texts[] = {goods[0], goods[1], goods[2], QStringLiteral("19.9"), QStringLiteral("1"),
                                 QStringLiteral("0"), QStringLiteral("19.90")};
        for (int c = 0; c < int(std::size(texts)); ++c)
            grid_->setItem(row, c, new QTableWidgetItem(texts[c]));
        grid_->setCurrentCell(row, 4);
        sum_ += 19.9;
        total_->setText(QString::number(sum_, 'f', 2));
        box_->clear();
    }

    KeptLookUp look_;
    QLineEdit* box_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QLabel* total_ = nullptr;
    double sum_ = 0;
};

// Times are in seconds, one entry a round. The inSight and scrolling samples, and their plain
// counterparts, split the same rounds in two by the number of lines on the ticket. The ratios are
// taken within a round, between sides run moments apart.
struct ScanFigures {
    Samples scan, lookUp, kept, handler, events, paint, pixels, ratio, keptRatio;
    Samples inSight, scrolling; // the scan when the ticket's lines all fit, and when the grid scrolls
    Samples plain, plainInSight, plainScrolling, plainRatio, plainInSightRatio, plainScrollingRatio;
    int linePainted = 0;
    QStringList lastPainted;
    double windowPixels = 0;
};

// Each comparison is printed in two ways, since the ratio of the medians and the median of the
// ratios can differ. Scans of 2, 4 and 9 ms beside look-ups of 1, 4 and 3 ms give 4 / 3 = 1.333 by
// medians, but 2, 1 and 3 round by round, with a median of 2.
void printScan(const ScanFigures& f, int rounds)
{
    std::printf("scan, %d rounds: Enter to the line drawn, beside the engine's own look-up by number\n", rounds);
    printSide("checkout scan", f.scan, 1e3, "ms");
    printSide("engine look-up (prepared each time)", f.lookUp, 1e3, "ms");
    printSide("engine look-up (statement kept)", f.kept, 1e3, "ms");
    printSide("scan, lines 1-10 (all in sight)", f.inSight, 1e3, "ms");
    printSide("scan, lines 11-50 (the grid scrolls)", f.scrolling, 1e3, "ms");
    printSide("plain Qt till, all lines", f.plain, 1e3, "ms");
    printSide("plain Qt till, lines 1-10", f.plainInSight, 1e3, "ms");
    printSide("plain Qt till, lines 11-50", f.plainScrolling, 1e3, "ms");
    printSide("of the scan: its handler", f.handler, 1e3, "ms");
    printSide("of the scan: layouts, timers", f.events, 1e3, "ms");
    printSide("of the scan: the repaint", f.paint, 1e3, "ms");
    std::printf("  %-34s %9.0f px  (%.0f – %.0f) of the window's %.0f\n", "repainted a scan", f.pixels.median(),
                f.pixels.low(), f.pixels.high(), f.windowPixels);
    std::printf("  %-34s %9d of %d\n", "rounds whose grid was repainted", f.linePainted, rounds);
    std::printf("  %-34s %s\n", "painted in the last scan", qPrintable(f.lastPainted.join(QStringLiteral(", "))));
    std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", "scan / look-up (medians)",
                f.scan.median() / f.lookUp.median(), f.ratio.median(), f.ratio.low(), f.ratio.high());
    std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", "scan / kept look-up (medians)",
                f.scan.median() / f.kept.median(), f.keptRatio.median(), f.keptRatio.low(), f.keptRatio.high());
    const auto overPlain = [](const char* what, const Samples& scan, const Samples& plain, const Samples& ratio) {
        std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", what, scan.median() / plain.median(),
                    ratio.median(), ratio.low(), ratio.high());
    };
    overPlain("scan / plain till (medians)", f.scan, f.plain, f.plainRatio);
    overPlain("  lines 1-10", f.inSight, f.plainInSight, f.plainInSightRatio);
    overPlain("  lines 11-50", f.scrolling, f.plainScrolling, f.plainScrollingRatio);
}

// Each round runs four sides, the checkout, the look-up prepared anew, the look-up kept and the
// plain till, and records them only when all four are done. The checkout's own statement is timed
// alone after the rounds.
void benchScan(AppContext& ctx, int goods, int rounds)
{
    sqlite3* handle = ctx.database().dataFile().handle();
    KeptLookUp kept(handle);
    RepaintWatch watch;
    std::unique_ptr<frmshouyin> window;
    std::unique_ptr<PlainTill> plain;
    QLineEdit* box = nullptr;
    ScanFigures f;
    for (int r = 0; r < rounds; ++r) {
        // Both windows are replaced together, so their tickets grow side by side. With 200 rounds
        // and every number found, the plain till has 4 tickets of 50 lines: 40 rounds in sight and
        // 160 scrolling.
        if (r % 50 == 0) { // a fresh ticket now and then, as customers come and go
            window = std::make_unique<frmshouyin>(ctx);
            window->show();
            QApplication::processEvents();
            box = window->findChild<QLineEdit*>(QStringLiteral("txtbianhao"));
            // Must follow the making of the new window, as the watch would otherwise still compare
            // with the old one.
            watch.watch(window.get());
            f.windowPixels = double(window->width()) * window->height();
            plain = std::make_unique<PlainTill>(handle, window->size());
            plain->show();
            plain->box()->setFocus();
            QApplication::processEvents();
        }
        // Each side on a goods of its own, so none finds another's pages warmed.
        const QByteArray no = BenchGoodsNumber(pricedGoodsOf(r, goods)).toUtf8();
        // The offsets are whole multiples of rounds, so the sides draw on separate stretches of n.
        // With 200 rounds the checkout takes 0-199, this look-up 200-399, the kept one 600-799 and
        // the plain till 800-999; 400-599 is left for the statement timed at the end.
        const QByteArray other = BenchGoodsNumber(goodsOf(r + rounds, goods)).toUtf8();
        const QByteArray third = BenchGoodsNumber(goodsOf(r + 3 * rounds, goods)).toUtf8();
        const QByteArray fourth = BenchGoodsNumber(goodsOf(r + 4 * rounds, goods)).toUtf8();
        box->setText(QString::fromUtf8(no));
        plain->box()->setText(QString::fromUtf8(fourth));
        QApplication::processEvents(); // the numbers typed in are drawn before the Enter
        // Declared outside the sides because these run in a different order each round; every
        // value is filled in by the time the figures are added.
        double handler = 0, scanned = 0, looked = 0, keptLooked = 0, plainScanned = 0, painted = 0, pixels = 0;
        QStringList widgets;
        const std::function<void()> sides[] = {
            [&] {
                bringForward(window.get(), box);
                QElapsedTimer t;
                t.start();
                pressEnter(box);
                // An intermediate reading: the clock runs on, so the time for the whole scan
                // contains this one.
                handler = double(t.nsecsElapsed()) / 1e9;
                watch.restart();
                // Until nothing is left queued: the grid's delayed layout may ask for a second repaint.
                QApplication::processEvents(QEventLoop::AllEvents, 1000);
                scanned = double(t.nsecsElapsed()) / 1e9;
                // Read now: bringing the plain till forward repaints the checkout too.
                painted = watch.seconds();
                pixels = watch.pixels();
                widgets = watch.widgets();
            },
            [&] { looked = SecondsOf([&] { StepEverything(handle, KeptLookUp::sql, {other}); }); },
            [&] { keptLooked = SecondsOf([&] { kept.run(third); }); },
            [&] {
                // The same steps as on the checkout's side, with the focus moved before the clock
                // starts, so that the two times can be divided by each other.
                bringForward(plain.get(), plain->box());
                QElapsedTimer t;
                t.start();
                pressEnter(plain->box());
                QApplication::processEvents(QEventLoop::AllEvents, 1000);
                plainScanned = double(t.nsecsElapsed()) / 1e9;
            }};
        // Round 0 runs the sides as 0 1 2 3, round 1 as 1 2 3 0, round 3 as 3 0 1 2. The order is
        // only rotated, so a side that is not first always follows the same neighbour.
        for (int s = 0; s < 4; ++s) // each side first, second, third and last in turn
            sides[(r + s) % 4]();
        // The rows are counted after the scan, so the line just added is included: the tenth line
        // still counts as in sight, the eleventh as scrolling.
        f.scan.add(scanned);
        (window->findChild<QTableWidget*>(QStringLiteral("gridhang"))->rowCount() <= 10 ? f.inSight : f.scrolling)
            .add(scanned);
        f.lookUp.add(looked);
        f.kept.add(keptLooked);
        f.handler.add(handler);
        f.paint.add(painted);
        // What is left once the handler and the repaint are taken off: a scan of 5.0 ms with 1.2
        // in the handler and 2.3 in the repaint leaves 1.5. This holds because the watch restarts
        // after the handler, so no time is taken off twice.
        f.events.add(scanned - handler - painted);
        f.pixels.add(pixels);
        f.lastPainted = widgets;
        // The space at the end matters: each entry is a name, a space and a size, so the viewport
        // itself matches while a widget inside it, whose name goes on with another ">", does not.
        f.linePainted += f.lastPainted.filter(QStringLiteral("gridhang>qt_scrollarea_viewport ")).isEmpty() ? 0 : 1;
        f.plain.add(plainScanned);
        f.plainRatio.add(scanned / plainScanned);
        // Sorted by the plain till's own row count, not by the checkout's, as the two need not
        // agree.
        if (plain->lines() <= 10) {
            f.plainInSight.add(plainScanned);
            f.plainInSightRatio.add(scanned / plainScanned);
        } else {
            f.plainScrolling.add(plainScanned);
            f.plainScrollingRatio.add(scanned / plainScanned);
        }
        f.ratio.add(scanned / looked);
        f.keptRatio.add(scanned / keptLooked);
    }
    printScan(f, rounds);
    // Timed by itself on goods no side has asked for by these offsets, to show how much of the
    // handler is the database.
    Samples statement;
    for (int r = 0; r < rounds; ++r)
        statement.add(SecondsOf([&] { ScanGoods(ctx.database(), BenchGoodsNumber(goodsOf(r + 2 * rounds, goods))); }));
    printSide("of the handler: its statement", statement, 1e3, "ms");
}

// ---- opening ----

int traced = 0;

// SQLite calls this as a statement starts to run on the traced connection. It only counts; the
// text of the statement is not looked at.
int countStatement(unsigned, void*, void*, void*)
{
    ++traced;
    return 0;
}

// Each round builds a whole new checkout on the same open database, so only the windows start
// afresh, not the connection.
void benchOpening(AppContext& ctx, int rounds)
{
    Samples open;
    sqlite3_trace_v2(ctx.database().dataFile().handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
    traced = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // Lives until the end of the round. The time is read before that, so taking the window
        // down is not part of it.
        frmshouyin window(ctx);
        window.show();
        QApplication::processEvents();
        open.add(double(t.nsecsElapsed()) / 1e9);
    }
    // An empty mask turns the trace off, so the benchmarks that follow do not pay for the
    // callback.
    sqlite3_trace_v2(ctx.database().dataFile().handle(), 0, nullptr, nullptr);
    std::printf("opening the checkout, %d rounds\n", rounds);
    printSide("shown and drawn", open, 1e3, "ms");
    // The count is the sum over all rounds, not the figure for one opening: 60 after 20 rounds
    // means 3 statements each.
    std::printf("  %-34s %9d\n", "statements run while opening", traced);
}

// ---- 结账 ----

Ticket ticketAt(const Database& db, int n, int goods)
{
    // Ticket n takes the ten goods from n * 10 on, so tickets of different n draw on different
    // stretches: ticket 2 asks for n = 20 to 29. Every number must exist, as the result of
    // ScanGoods is used unchecked. scan reports in at which line the goods went to, and a line
    // without a price is given one there.
    Ticket t;
    for (int l = 0; l < LinesATicket; ++l) {
        int at = 0;
        t.scan(*ScanGoods(db, BenchGoodsNumber(goodsOf(n * LinesATicket + l, goods))), &at);
        if (!t.lines()[size_t(at)].price)
            t.setPrice(at, QStringLiteral("19.9"));
    }
    return t;
}

// The statements BookTicket runs for a ticket, bare: prepared once, bound as texts.
class BareTicket {
public:
    explicit BareTicket(sqlite3* db) : db_(db)
    {
        // book() picks the statements by their place in this list: 0 begins, 1 to 3 serve each
        // line sold, 4 to 6 the ticket's number, 7 the ticket, 8 its lines, 9 commits. Adding or
        // moving one means renumbering there.
        for (const char* sql :
             {"BEGIN IMMEDIATE", "select * from Huopin where hNo = ?",
              "insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, xDanwei, xLirun) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              "update Huopin set hNum = ?, jiecun = ? where ID = ?", "select zuihou from xiaopiaohao where ID = 1",
              "select max(pXuhao) from xiaopiao where pshijian = ?", "update xiaopiaohao set zuihou = ? where ID = 1",
              "insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, pYingshou, "
              "pShishou, pZhaoling) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              "insert into xiaopiaohang (phPID, phXID, phNo, phName, phGuige, phDanjia, phNum, phZhekou, phJine) "
              "values (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              "COMMIT"}) {
            sqlite3_stmt* st = nullptr;
            check(db_, sqlite3_prepare_v2(db_, sql, -1, &st, nullptr), SQLITE_OK);
            st_.push_back(st);
        }
    }
    ~BareTicket()
    {
        for (sqlite3_stmt* st : st_)
            sqlite3_finalize(st);
    }
    BareTicket(const BareTicket&) = delete;
    BareTicket& operator=(const BareTicket&) = delete;

    // BEGIN IMMEDIATE takes the write lock before the first read, so no other writer can change
    // the stock between reading and updating it. n becomes part of the ticket's number, so a
    // caller gives a new one each time.
    void book(const Ticket& t, int n)
    {
        run(st_[0]);
        // Row ids of the sales just inserted, in the order of the ticket's lines; the ticket's own
        // lines refer to them further down.
        std::vector<sqlite3_int64> xids;
        for (const TicketLine& l : t.lines()) {
            const QByteArray no = l.goods.number.toUtf8();
            bind(st_[1], {no});
            check(db_, sqlite3_step(st_[1]), SQLITE_ROW);
            // Id and stock are read before the reset, after which the row's values are gone. A
            // stock of 50 becomes 49, with a value of 49 * 12.5 = 612.5.
            const sqlite3_int64 id = sqlite3_column_int64(st_[1], 0);
            const double stock = sqlite3_column_double(st_[1], 7) - 1;
            sqlite3_reset(st_[1]);
            bind(st_[2], {"1", "2026-03-05", no, "衬衫", "男装", "12.5", "19.9", "件", "7.4"});
            run(st_[2]);
            // Has to be read before the next insert on this connection, which would replace it.
            xids.push_back(sqlite3_last_insert_rowid(db_));
            // Fifteen digits, because the default of six would turn 12499987.5 into 1.25e+07. The
            // third parameter, the id, is bound as an integer on the next line.
            bind(st_[3], {QByteArray::number(stock, 'g', 15), QByteArray::number(stock * 12.5, 'g', 15)});
            sqlite3_bind_int64(st_[3], 3, id);
            run(st_[3]);
        }
        // Nothing is done with the results of this read and the next; they are run because their
        // cost belongs to the comparison.
        step(st_[4]);
        bind(st_[5], {"2026-03-05"});
        step(st_[5]);
        const QByteArray number = "20260305-" + QByteArray::number(n);
        bind(st_[6], {number});
        run(st_[6]);
        bind(st_[7], {number, "2026-03-05", "10:00:00", QByteArray::number(n), "admin", "现金", "199", "0", "199",
                      "199", "0"});
        run(st_[7]);
        const sqlite3_int64 pid = sqlite3_last_insert_rowid(db_);
        for (size_t i = 0; i < xids.size(); ++i) {
            // The two empty texts only hold the places of parameters 1 and 2, which are bound
            // again as integers below: the ticket's id and the sale's.
            bind(st_[8], {"", "", t.lines()[i].goods.number.toUtf8(), "衬衫", "L", "19.9", "1", "0", "19.9"});
            sqlite3_bind_int64(st_[8], 1, pid);
            sqlite3_bind_int64(st_[8], 2, xids[i]);
            run(st_[8]);
        }
        // At full sync the commit waits for the disk, so it belongs inside the timed part on both
        // sides.
        run(st_[9]);
    }

private:
    // Parameters are counted from 1, hence the increment before use. SQLITE_TRANSIENT makes SQLite
    // copy each value, which is needed because the list and its byte arrays are gone by the time
    // the statement is stepped.
    void bind(sqlite3_stmt* st, std::initializer_list<QByteArray> values)
    {
        int i = 0;
        for (const QByteArray& v : values)
            sqlite3_bind_text(st, ++i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    // For reads whose row is not wanted: a row and the end are both fine, and any other code goes
    // to check, which cannot match it with SQLITE_ROW.
    void step(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            check(db_, rc, SQLITE_ROW);
        sqlite3_reset(st);
    }
    // For statements that return no rows; they must finish in a single step.
    void run(sqlite3_stmt* st)
    {
        check(db_, sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3* db_;
    std::vector<sqlite3_stmt*> st_;
};

// Pays exactly what is due, in cash. A refusal is thrown as an error because it would otherwise
// enter the samples as a very quick booking. Working out the due is part of the time measured.
void bookOurs(Database& db, const Ticket& t)
{
    const Fen due = t.figures({}).due;
    if (BookTicket(db, t, {}, {QStringLiteral("现金"), due}, QStringLiteral("admin"), QDateTime::currentDateTime()).outcome
        != BookingOutcome::Booked)
        throw DbError(QStringLiteral("ticket refused"));
}

// Both sides write to the same file through the same connection, each with a ticket of its own.
void benchCheckOut(Database& db, int goods, int rounds)
{
    BareTicket bare(db.dataFile().handle());
    Samples ours, floor, ratio;
    for (int r = 0; r < rounds; ++r) {
        // Built before the clocks start, so the look-ups made in filling the tickets are not
        // timed. Round 3 gives tickets 6 and 7, that is goods n = 60-69 for BookTicket and 70-79
        // for the bare side.
        const Ticket a = ticketAt(db, 2 * r, goods), b = ticketAt(db, 2 * r + 1, goods);
        // Even rounds run BookTicket first, odd rounds the bare statements. The lines below sort
        // the two times back, so the ratio is always BookTicket over bare: in an odd round with
        // first = 4 ms and second = 6 ms it is 1.5.
        const double first = SecondsOf([&] { r % 2 ? bare.book(b, r) : bookOurs(db, a); });
        const double second = SecondsOf([&] { r % 2 ? bookOurs(db, a) : bare.book(b, r); });
        ours.add(r % 2 ? second : first);
        floor.add(r % 2 ? first : second);
        ratio.add(r % 2 ? second / first : first / second);
    }
    std::printf("结账 of a %d-line ticket at full sync, %d rounds\n", LinesATicket, rounds);
    printSide("BookTicket", ours, 1e3, "ms");
    printSide("same statements bare, one transaction", floor, 1e3, "ms");
    std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", "BookTicket / bare (medians)",
                ours.median() / floor.median(), ratio.median(), ratio.low(), ratio.high());
}

// ---- on a server ----

class BareServerTicket {
public:
    // Holds a connection of its own, apart from the one BookTicket uses, and closes it in the
    // destructor.
    explicit BareServerTicket(const QString& database) : conn_(BareConnect(database, false)) {}
    ~BareServerTicket() { PQfinish(conn_); }
    BareServerTicket(const BareServerTicket&) = delete;
    BareServerTicket& operator=(const BareServerTicket&) = delete;

    void book(const Ticket& t, int n)
    {
        run("BEGIN");
        std::vector<QByteArray> xids;
        for (const TicketLine& l : t.lines()) {
            const QByteArray no = l.goods.number.toUtf8();
            // The row stays locked until COMMIT, so the stock read here is still the current one
            // when it is updated. The values come back in column order: 0 is the id, 7 the stock.
            const std::vector<QByteArray> g = run("select * from Huopin where hNo = $1 for update", {no});
            const double stock = g.at(7).toDouble() - 1;
            run("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, xDanwei, xLirun) "
                "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {"1", "2026-03-05", no, "衬衫", "男装", "12.5", "19.9", "件", "7.4"});
            // lastval() gives the last sequence value drawn in this session, so it must be asked
            // for before another insert draws one.
            xids.push_back(run("select lastval()").at(0));
            run("update Huopin set hNum = $1, jiecun = $2 where ID = $3",
                {QByteArray::number(stock, 'g', 15), QByteArray::number(stock * 12.5, 'g', 15), g.at(0)});
        }
        // Locks the row with the last ticket number, so that two bookings at once would take their
        // numbers one after the other.
        run("select zuihou from xiaopiaohao where ID = 1 for update");
        run("select max(pXuhao) from xiaopiao where pshijian = $1", {"2026-03-05"});
        const QByteArray number = "20260305-" + QByteArray::number(n);
        run("update xiaopiaohao set zuihou = $1 where ID = 1", {number});
        run("insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, pYingshou, "
            "pShishou, pZhaoling) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
            {number, "2026-03-05", "10:00:00", QByteArray::number(100000 + n), "admin", "现金", "199", "0", "199", "199", "0"});
        // The ticket's id, asked for straight after its insert and needed by every line below.
        const QByteArray pid = run("select lastval()").at(0);
        for (size_t i = 0; i < xids.size(); ++i)
            run("insert into xiaopiaohang (phPID, phXID, phNo, phName, phGuige, phDanjia, phNum, phZhekou, phJine) "
                "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {pid, xids[i], t.lines()[i].goods.number.toUtf8(), "衬衫", "L", "19.9", "1", "0", "19.9"});
        run("COMMIT");
    }

private:
    std::vector<QByteArray> run(const char* sql, std::initializer_list<QByteArray> params = {})
    {
        return BareRun(conn_, sql, params);
    }
    PGconn* conn_ = nullptr;
};

// Works from the server's postgres database, because PostgreSQL does not let a session drop the
// database it is connected to.
void onPostgres(const QString& sql)
{
    Database db = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
    db.exec(sql);
}

// Builds a shop in a database of its own on the server, runs the same alternated comparison as
// benchCheckOut, and drops the database at the end.
void benchServer(int goods, int rounds)
{
    // The name is fixed and dropped first, which clears what a run that stopped halfway left
    // behind. It also means two runs on one server at the same time would throw each other out.
    const QString name = QStringLiteral("kestrova_bench_counter");
    onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    onPostgres(QStringLiteral("create database %1").arg(name));
    QTemporaryDir dir;
    CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"),
                             QStringLiteral("pw"), false);
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    FillBenchGoods(db, goods, 1000000);
    // Every goods gets a retail price here, while main gives one only to those of odd number in
    // the local file.
    db.exec(QStringLiteral("insert into lingshoujia (lNo, lJia) select hNo, 19.9 from Huopin"));
    // The tables have just been filled; without fresh statistics the planner could choose its
    // plans from wrong row counts.
    db.exec(QStringLiteral("analyze"));
    // Connects only now, as the database and its tables have to be there first.
    BareServerTicket bare(name);
    Samples ours, floor, ratio;
    for (int r = 0; r < rounds; ++r) {
        const Ticket a = ticketAt(db, 2 * r, goods), b = ticketAt(db, 2 * r + 1, goods);
        const double first = SecondsOf([&] { r % 2 ? bare.book(b, r) : bookOurs(db, a); });
        const double second = SecondsOf([&] { r % 2 ? bookOurs(db, a) : bare.book(b, r); });
        ours.add(r % 2 ? second : first);
        floor.add(r % 2 ? first : second);
        ratio.add(r % 2 ? second / first : first / second);
    }
    std::printf("结账 of a %d-line ticket on the server (%d goods), %d rounds\n", LinesATicket, goods, rounds);
    printSide("BookTicket", ours, 1e3, "ms");
    printSide("same statements, bare libpq", floor, 1e3, "ms");
    std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", "BookTicket / bare libpq (medians)",
                ours.median() / floor.median(), ratio.median(), ratio.low(), ratio.high());
    // Forced, because db and bare are both still connected to it at this point.
    onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name));
}

// Anything but a whole number above zero gives 0, also "12x" or a number too large for an int.
// Main takes 0 as a wrong call and prints the usage.
int positive(const QString& arg)
{
    bool ok = false;
    const int n = arg.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the QApplication is made, since Qt chooses its platform plugin there. A
    // platform set by the caller is kept, so the windows can also be measured on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int goods = args.size() > 0 ? positive(args[0]) : 1000000;
    const int rounds = args.size() > 1 ? positive(args[1]) : 200;
    const bool scanOnly = args.size() > 2 && args[2] == QStringLiteral("scan");
    // A third argument is accepted only if it is the word scan. Ten goods is the least from which
    // a ticket can be filled.
    if (goods < LinesATicket || rounds == 0 || args.size() > 3 || (args.size() == 3 && !scanOnly)) {
        std::fprintf(stderr, "usage: bench_counter [goods] [rounds] [scan]  (positive numbers, at least 10 goods)\n");
        return 2;
    }
    try {
        // Declared before ctx and so destroyed after it: the database is closed before its folder
        // is removed.
        QTemporaryDir dir;
        CreateInstallation(dir.path(), QStringLiteral("admin"), QStringLiteral("pw"), false);
        AppContext ctx;
        ctx.folder = dir.path();
        ctx.openDataFolder();
        // The session is set directly, without a login, so the checkout opens as for a signed-in
        // user.
        ctx.session = {QStringLiteral("admin"), true};
        QElapsedTimer t;
        t.start();
        FillBenchGoods(ctx.database(), goods, 1000000);
        FillBenchSales(ctx.database(), goods / 10);
        // The digits start at the third character of the number. This must choose the same goods
        // as pricedGoodsOf, or a scan would meet goods without a retail price and not add its line
        // at once.
        ctx.database().exec(QStringLiteral("insert into lingshoujia (lNo, lJia) select hNo, 19.9 from Huopin "
                                           "where cast(substr(hNo, 3) as integer) % 2 = 1"));
        std::printf("%d goods, %d sales, half of the goods with a retail price, in %s (built in %.1f s)\n", goods,
                    goods / 10, qPrintable(dir.path()), double(t.elapsed()) / 1e3);
        if (scanOnly) {
            benchScan(ctx, goods, rounds);
            return 0;
        }
        // Always 20 rounds, whatever was asked for. The opening and the scans run before the
        // checkout benchmark, which adds sales and tickets to the file and changes the stock.
        benchOpening(ctx, 20);
        benchScan(ctx, goods, rounds);
        benchCheckOut(ctx.database(), goods, rounds);
        if (!qEnvironmentVariableIsEmpty("KESTROVA_TEST_SERVER"))
            benchServer(goods, rounds);
        else
            std::printf("(no KESTROVA_TEST_SERVER: the server's 结账 left out)\n");
    } catch (const Failure& e) {
        // Exit code 1 means a benchmark failed, 2 a wrong call. Leaving the try block has already
        // closed the database and removed the temporary folder.
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
