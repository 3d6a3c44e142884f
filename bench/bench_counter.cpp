// bench_counter: the checkout on a large shop, each figure beside its floor in the same run,
// rounds alternated one by one.
//   scan:     Enter in the checkout's number box to the line drawn, against the engine's
//             own look-up of that goods by number (prepared, bound, stepped, every column read);
//   opening:  the checkout shown and drawn on that shop, with the statements it ran counted;
//   结账:      BookTicket of a 10-line ticket at full sync, against the same statements run
//             bare in one transaction (prepared once);
//   server:   when KESTROVA_TEST_SERVER names a running test server, 结账 there against the
//             same statements sent bare through libpq.
// Usage: bench_counter [goods] [rounds]   (default 1000000 goods, 200 rounds)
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
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int LinesATicket = 10;

// The goods of round n: spread over the whole catalogue, so the look-ups find cold pages too.
int goodsOf(int n, int goods)
{
    return int((long long)n * 7919 % goods);
}

void printSide(const char* what, const Samples& s, double scale, const char* unit)
{
    std::printf("  %-34s %9.3f %s  (%.3f – %.3f)\n", what, s.median() * scale, unit, s.low() * scale, s.high() * scale);
}

// ---- scan ----

void pressEnter(QWidget* box)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
    QApplication::sendEvent(box, &release);
}

void benchScan(AppContext& ctx, int goods, int rounds)
{
    sqlite3* handle = ctx.database().dataFile().handle();
    std::unique_ptr<frmshouyin> window;
    QLineEdit* box = nullptr;
    Samples ours, floor, ratio, handled;
    for (int r = 0; r < rounds; ++r) {
        if (r % 50 == 0) { // a fresh ticket now and then, as customers come and go
            window = std::make_unique<frmshouyin>(ctx);
            window->show();
            QApplication::processEvents();
            box = window->findChild<QLineEdit*>(QStringLiteral("txtbianhao"));
        }
        const QByteArray no = BenchGoodsNumber(goodsOf(r, goods)).toUtf8();
        const QByteArray other = BenchGoodsNumber(goodsOf(r + rounds, goods)).toUtf8();
        // Each side on a goods of its own, so neither finds the other's pages warmed.
        const auto lookUp = [&] { StepEverything(handle, "select * from Huopin where hNo = ?", {other}); };
        box->setText(QString::fromUtf8(no));
        const auto scan = [&] {
            QElapsedTimer h;
            h.start();
            pressEnter(box);
            handled.add(double(h.nsecsElapsed()) / 1e9);
            QApplication::processEvents(); // the line drawn
        };
        const double first = SecondsOf([&] { r % 2 ? lookUp() : scan(); });
        const double second = SecondsOf([&] { r % 2 ? scan() : lookUp(); });
        const double scanned = r % 2 ? second : first, looked = r % 2 ? first : second;
        ours.add(scanned);
        floor.add(looked);
        ratio.add(scanned / looked);
    }
    std::printf("scan, %d rounds: Enter to the line drawn, beside the engine's own look-up by number\n", rounds);
    printSide("checkout scan", ours, 1e3, "ms");
    printSide("engine look-up", floor, 1e3, "ms");
    printSide("of the scan: its handler alone", handled, 1e3, "ms");
    Samples statement;
    for (int r = 0; r < rounds; ++r)
        statement.add(SecondsOf([&] { ScanGoods(ctx.database(), BenchGoodsNumber(goodsOf(r + 2 * rounds, goods))); }));
    printSide("of the handler: its statement", statement, 1e3, "ms");
    std::printf("  %-34s %9.3f  (round by round: %.3f, %.3f – %.3f)\n", "scan / look-up (medians)",
                ours.median() / floor.median(), ratio.median(), ratio.low(), ratio.high());
}

// ---- opening ----

int traced = 0;

int countStatement(unsigned, void*, void*, void*)
{
    ++traced;
    return 0;
}

void benchOpening(AppContext& ctx, int rounds)
{
    Samples open;
    sqlite3_trace_v2(ctx.database().dataFile().handle(), SQLITE_TRACE_STMT, countStatement, nullptr);
    traced = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        frmshouyin window(ctx);
        window.show();
        QApplication::processEvents();
        open.add(double(t.nsecsElapsed()) / 1e9);
    }
    sqlite3_trace_v2(ctx.database().dataFile().handle(), 0, nullptr, nullptr);
    std::printf("opening the checkout, %d rounds\n", rounds);
    printSide("shown and drawn", open, 1e3, "ms");
    std::printf("  %-34s %9d\n", "statements run while opening", traced);
}

// ---- 结账 ----

Ticket ticketAt(const Database& db, int n, int goods)
{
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

    void book(const Ticket& t, int n)
    {
        run(st_[0]);
        std::vector<sqlite3_int64> xids;
        for (const TicketLine& l : t.lines()) {
            const QByteArray no = l.goods.number.toUtf8();
            bind(st_[1], {no});
            check(db_, sqlite3_step(st_[1]), SQLITE_ROW);
            const sqlite3_int64 id = sqlite3_column_int64(st_[1], 0);
            const double stock = sqlite3_column_double(st_[1], 7) - 1;
            sqlite3_reset(st_[1]);
            bind(st_[2], {"1", "2026-03-05", no, "衬衫", "男装", "12.5", "19.9", "件", "7.4"});
            run(st_[2]);
            xids.push_back(sqlite3_last_insert_rowid(db_));
            bind(st_[3], {QByteArray::number(stock, 'g', 15), QByteArray::number(stock * 12.5, 'g', 15)});
            sqlite3_bind_int64(st_[3], 3, id);
            run(st_[3]);
        }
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
            bind(st_[8], {"", "", t.lines()[i].goods.number.toUtf8(), "衬衫", "L", "19.9", "1", "0", "19.9"});
            sqlite3_bind_int64(st_[8], 1, pid);
            sqlite3_bind_int64(st_[8], 2, xids[i]);
            run(st_[8]);
        }
        run(st_[9]);
    }

private:
    void bind(sqlite3_stmt* st, std::initializer_list<QByteArray> values)
    {
        int i = 0;
        for (const QByteArray& v : values)
            sqlite3_bind_text(st, ++i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    void step(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            check(db_, rc, SQLITE_ROW);
        sqlite3_reset(st);
    }
    void run(sqlite3_stmt* st)
    {
        check(db_, sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3* db_;
    std::vector<sqlite3_stmt*> st_;
};

void bookOurs(Database& db, const Ticket& t)
{
    const Fen due = t.figures({}).due;
    if (BookTicket(db, t, {}, {QStringLiteral("现金"), due}, QStringLiteral("admin"), QDateTime::currentDateTime()).outcome
        != BookingOutcome::Booked)
        throw DbError(QStringLiteral("ticket refused"));
}

void benchCheckOut(Database& db, int goods, int rounds)
{
    BareTicket bare(db.dataFile().handle());
    Samples ours, floor, ratio;
    for (int r = 0; r < rounds; ++r) {
        const Ticket a = ticketAt(db, 2 * r, goods), b = ticketAt(db, 2 * r + 1, goods);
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
            const std::vector<QByteArray> g = run("select * from Huopin where hNo = $1 for update", {no});
            const double stock = g.at(7).toDouble() - 1;
            run("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, xDanwei, xLirun) "
                "values ($1, $2, $3, $4, $5, $6, $7, $8, $9)",
                {"1", "2026-03-05", no, "衬衫", "男装", "12.5", "19.9", "件", "7.4"});
            xids.push_back(run("select lastval()").at(0));
            run("update Huopin set hNum = $1, jiecun = $2 where ID = $3",
                {QByteArray::number(stock, 'g', 15), QByteArray::number(stock * 12.5, 'g', 15), g.at(0)});
        }
        run("select zuihou from xiaopiaohao where ID = 1 for update");
        run("select max(pXuhao) from xiaopiao where pshijian = $1", {"2026-03-05"});
        const QByteArray number = "20260305-" + QByteArray::number(n);
        run("update xiaopiaohao set zuihou = $1 where ID = 1", {number});
        run("insert into xiaopiao (pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan, pHeji, pZhekou, pYingshou, "
            "pShishou, pZhaoling) values ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
            {number, "2026-03-05", "10:00:00", QByteArray::number(100000 + n), "admin", "现金", "199", "0", "199", "199", "0"});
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

void onPostgres(const QString& sql)
{
    Database db = Database::connect(BenchServerAddress(QStringLiteral("postgres")), BenchServerPassword());
    db.exec(sql);
}

void benchServer(int goods, int rounds)
{
    const QString name = QStringLiteral("kestrova_bench_counter");
    onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    onPostgres(QStringLiteral("create database %1").arg(name));
    QTemporaryDir dir;
    CreateServerInstallation(dir.path(), BenchServerAddress(name), BenchServerPassword(), QStringLiteral("admin"),
                             QStringLiteral("pw"), false);
    Database db = OpenServer(BenchServerAddress(name), BenchServerPassword());
    FillBenchGoods(db, goods, 1000000);
    db.exec(QStringLiteral("insert into lingshoujia (lNo, lJia) select hNo, 19.9 from Huopin"));
    db.exec(QStringLiteral("analyze"));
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
    onPostgres(QStringLiteral("drop database if exists %1 with (force)").arg(name));
}

int positive(const QString& arg)
{
    bool ok = false;
    const int n = arg.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const int goods = args.size() > 0 ? positive(args[0]) : 1000000;
    const int rounds = args.size() > 1 ? positive(args[1]) : 200;
    if (goods < LinesATicket || rounds == 0 || args.size() > 2) {
        std::fprintf(stderr, "usage: bench_counter [goods] [rounds]  (positive numbers, at least 10 goods)\n");
        return 2;
    }
    try {
        QTemporaryDir dir;
        CreateInstallation(dir.path(), QStringLiteral("admin"), QStringLiteral("pw"), false);
        AppContext ctx;
        ctx.folder = dir.path();
        ctx.openDataFolder();
        ctx.session = {QStringLiteral("admin"), true};
        QElapsedTimer t;
        t.start();
        FillBenchGoods(ctx.database(), goods, 1000000);
        FillBenchSales(ctx.database(), goods / 10);
        ctx.database().exec(QStringLiteral("insert into lingshoujia (lNo, lJia) select hNo, 19.9 from Huopin where ID % 2 = 0"));
        std::printf("%d goods, %d sales, half of the goods with a retail price, in %s (built in %.1f s)\n", goods,
                    goods / 10, qPrintable(dir.path()), double(t.elapsed()) / 1e3);
        benchOpening(ctx, 20);
        benchScan(ctx, goods, rounds);
        benchCheckOut(ctx.database(), goods, rounds);
        if (!qEnvironmentVariableIsEmpty("KESTROVA_TEST_SERVER"))
            benchServer(goods, rounds);
        else
            std::printf("(no KESTROVA_TEST_SERVER: the server's 结账 left out)\n");
    } catch (const Failure& e) {
        std::fprintf(stderr, "failure: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
