/*
 * Checks the statistics queries and the gathered window figures on a handful of sales whose sums
 * can be done in the head. initTestCase fills one shop, and the tests after it read those same
 * sales, so changing or adding a sale shifts the expected numbers in several tables at once.
 * SalesFigures results are turned into the local Figures type, which the test framework can
 * compare and print. The remaining tests cover the upgrade of an older shop's indexes, stock by
 * category, the day's purchases and, on a data file, the query plans.
 */
#include "OlderSchema.h"
#include "SalesStatistics.h"
#include "Schema.h"
#include "TestShop.h"

#include <QTest>

// These let both types travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(DateRange)
Q_DECLARE_METATYPE(Grouping)

// The figures of the statistics window against a small shop worked out by hand: a null
// profit, sales on the 1st and the 31st, ranges across a year's end, empty ranges.
class tst_salesstatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rangeTotals_data();
    void rangeTotals();
    void periods_data();
    void periods();
    void previousRange_data();
    void previousRange();
    void bestGoods();
    void goodsSoldAsTheRangesSalesGive_data();
    void goodsSoldAsTheRangesSalesGive();
    void olderShopGetsTheStatisticsIndexes();
    void stockByCategory();
    void todaysPurchases();
    void aggregatesReadThroughTheDateIndex_data();
    void aggregatesReadThroughTheDateIndex();

private:
    // Empty until initTestCase fills it, which QTest runs before the data functions and tests. The
    // shop is then shared, so a test may add purchases or change indexes, but must leave the sales
    // and the final schema as the later tests expect them. stockByCategory makes a shop of its
    // own.
    std::optional<TestShop> shop_;
};

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

struct Figures {
    qint64 sales;
    double pieces, revenue, profit;
};

Figures of(const SalesFigures& f)
{
    return {f.sales, f.pieces, f.revenue, f.profit};
}

// Plain == on the doubles is enough here, because the sums in these tables are whole numbers,
// which a double holds exactly.
bool operator==(const Figures& a, const Figures& b)
{
    return a.sales == b.sales && a.pieces == b.pieces && a.revenue == b.revenue && a.profit == b.profit;
}

// QCOMPARE finds this overload through the namespace of Figures and prints its text on a mismatch.
// It frees the text with delete[], hence qstrdup. Numbers show six significant digits, so two
// figures that differ further down would print alike.
char* toString(const Figures& f)
{
    return qstrdup(QByteArray("(") + QByteArray::number(f.sales) + ", " + QByteArray::number(f.pieces) + ", " +
                   QByteArray::number(f.revenue) + ", " + QByteArray::number(f.profit) + ")");
}

} // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Figures)

void tst_salesstatistics::initTestCase()
{
    shop_.emplace();
    const QString sale = QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xName, xLeibie, xNum, xDanwei, "
                                        "xRukujia, xXiaojia, xLirun) values (?, ?, ?, '男装', ?, '件', 0, ?, ?)");
    // day, goods, name, quantity, sale price, profit (revenue = quantity × price)
    shop_->db().exec(sale, {d(2025, 11, 30), "A01", "衬衫", 4, 50, 60});  // 200
    shop_->db().exec(sale, {d(2025, 12, 1), "A01", "衬衫", 2, 50, 30});   // 100
    // The null profit has to count as 0 without dropping the sale: December still has 3 sales and
    // 4 pieces, with a profit of 30 + 20 = 50.
    shop_->db().exec(sale, {d(2025, 12, 31), "B02", "长裤", 1, 80, QVariant()}); // 80, profit counts 0
    shop_->db().exec(sale, {d(2025, 12, 31), "A01", "衬衫", 1, 55, 20});  // 55
    shop_->db().exec(sale, {d(2026, 1, 1), "C03", "帽子", 3, 20, 15});    // 60
    // The small b is deliberate data: bestGoods expects this sale to be added to the one of B02.
    shop_->db().exec(sale, {d(2026, 1, 31), "b02", "长裤", 4, 45, 50});   // 180, same goods as B02
    shop_->db().exec(sale, {d(2026, 2, 1), "C03", "帽子", 1, 20, 5});     // 20
}

void tst_salesstatistics::rangeTotals_data()
{
    QTest::addColumn<DateRange>("range");
    QTest::addColumn<Figures>("figures");
    // 100 + 80 + 55 = 235. Losing either end day of the range would show, as there are no sales in
    // between.
    QTest::newRow("a month, its 1st and 31st") << DateRange{d(2025, 12, 1), d(2025, 12, 31)} << Figures{3, 4, 235, 50};
    QTest::newRow("across the year's end") << DateRange{d(2025, 12, 15), d(2026, 1, 15)} << Figures{3, 5, 195, 35};
    QTest::newRow("one day") << DateRange{d(2025, 12, 31), d(2025, 12, 31)} << Figures{2, 2, 135, 20};
    QTest::newRow("no sales in it") << DateRange{d(2026, 3, 1), d(2026, 3, 31)} << Figures{0, 0, 0, 0};
    // A reversed range gives zeros; its ends are not swapped, which would find the two January
    // sales.
    QTest::newRow("first day after the last") << DateRange{d(2026, 1, 31), d(2026, 1, 1)} << Figures{0, 0, 0, 0};
}

void tst_salesstatistics::rangeTotals()
{
    QFETCH(DateRange, range);
    QFETCH(Figures, figures);
    // The same figures are reached in two ways, first by the query for the whole range and then
    // through the gathered statistics.
    QCOMPARE(of(SalesBetween(shop_->db(), range)), figures);
    // The window's total is the sum of its periods; both groupings must give the same.
    for (Grouping g : {Grouping::Day, Grouping::Month})
        QCOMPARE(of(GatherStatistics(shop_->db(), range, g, d(2026, 2, 1)).total), figures);
}

void tst_salesstatistics::periods_data()
{
    QTest::addColumn<DateRange>("range");
    QTest::addColumn<Grouping>("grouping");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QDate>>("days");        // periods with sales
    QTest::addColumn<QList<Figures>>("figures");   // their figures
    // Every day of the range is a period, so December gives 31, of which two have sales. The last
    // two columns describe just those two.
    QTest::newRow("December by day") << DateRange{d(2025, 12, 1), d(2025, 12, 31)} << Grouping::Day << 31
                                     << QList<QDate>{d(2025, 12, 1), d(2025, 12, 31)}
                                     << QList<Figures>{{1, 2, 100, 30}, {2, 2, 135, 20}};
    // A month's period carries the month's first day even when the range begins later: the range
    // from 15 December gives the period 1 December. Its figures still keep to the range, so the
    // sale of 1 December is left out and 2 sales with 135 remain.
    QTest::newRow("across the year's end by month")
        << DateRange{d(2025, 12, 15), d(2026, 1, 15)} << Grouping::Month << 2
        << QList<QDate>{d(2025, 12, 1), d(2026, 1, 1)} << QList<Figures>{{2, 2, 135, 20}, {1, 3, 60, 15}};
    QTest::newRow("three months by month")
        << DateRange{d(2025, 11, 1), d(2026, 1, 31)} << Grouping::Month << 3
        << QList<QDate>{d(2025, 11, 1), d(2025, 12, 1), d(2026, 1, 1)}
        << QList<Figures>{{1, 4, 200, 60}, {3, 4, 235, 50}, {2, 7, 240, 65}};
    QTest::newRow("no sales: zero periods") << DateRange{d(2026, 3, 1), d(2026, 3, 5)} << Grouping::Day << 5
                                            << QList<QDate>{} << QList<Figures>{};
    QTest::newRow("first day after the last: none")
        << DateRange{d(2026, 1, 31), d(2026, 1, 1)} << Grouping::Month << 0 << QList<QDate>{} << QList<Figures>{};
}

// Splits the periods into those with sales, compared with the expected lists, and the rest, which
// must be there with zero figures. The count check catches a gap that the lists alone would not
// show.
void tst_salesstatistics::periods()
{
    QFETCH(DateRange, range);
    QFETCH(Grouping, grouping);
    QFETCH(int, count);
    QFETCH(QList<QDate>, days);
    QFETCH(QList<Figures>, figures);
    const std::vector<PeriodFigures> periods = SalesByPeriod(shop_->db(), range, grouping);
    QCOMPARE(int(periods.size()), count);
    QList<QDate> withSales;
    QList<Figures> theirFigures;
    for (size_t i = 0; i < periods.size(); ++i) {
        // Strictly ascending, so a period can neither come twice nor out of order.
        if (i > 0)
            QVERIFY(periods[i - 1].period < periods[i].period);
        if (periods[i].figures.sales > 0) {
            withSales << periods[i].period;
            theirFigures << of(periods[i].figures);
        } else {
            QCOMPARE(of(periods[i].figures), (Figures{0, 0, 0, 0}));
        }
    }
    QCOMPARE(withSales, days);
    QCOMPARE(theirFigures, figures);
}

void tst_salesstatistics::previousRange_data()
{
    QTest::addColumn<DateRange>("range");
    QTest::addColumn<DateRange>("previous");
    QTest::addColumn<Figures>("figures");
    // A range of whole months is compared with as many whole months before it, not with as many
    // days: the 31 days of December go with the 30 of November.
    QTest::newRow("a month: the month before")
        << DateRange{d(2025, 12, 1), d(2025, 12, 31)} << DateRange{d(2025, 11, 1), d(2025, 11, 30)}
        << Figures{1, 4, 200, 60};
    QTest::newRow("March: all of February") << DateRange{d(2026, 3, 1), d(2026, 3, 31)}
                                            << DateRange{d(2026, 2, 1), d(2026, 2, 28)} << Figures{1, 1, 20, 5};
    QTest::newRow("two months across the year's end")
        << DateRange{d(2025, 12, 1), d(2026, 1, 31)} << DateRange{d(2025, 10, 1), d(2025, 11, 30)}
        << Figures{1, 4, 200, 60};
    // This range is not made of whole months, so its length in days counts: 17 days of December
    // and 15 of January are 32, and 13 November to 14 December is 32 days too. The sales of 30
    // November and 1 December fall in it, 200 + 100 = 300.
    QTest::newRow("any other range: as many days before")
        << DateRange{d(2025, 12, 15), d(2026, 1, 15)} << DateRange{d(2025, 11, 13), d(2025, 12, 14)}
        << Figures{2, 6, 300, 90};
}

void tst_salesstatistics::previousRange()
{
    QFETCH(DateRange, range);
    QFETCH(DateRange, previous);
    QFETCH(Figures, figures);
    // The day taken as today is handed in, so the result doesn't depend on the clock.
    const SalesStatistics s = GatherStatistics(shop_->db(), range, Grouping::Month, d(2026, 2, 1));
    QCOMPARE(s.previousRange.from, previous.from);
    QCOMPARE(s.previousRange.to, previous.to);
    QCOMPARE(of(s.previous), figures);
}

void tst_salesstatistics::bestGoods()
{
    const std::vector<GoodsFigures> goods = GoodsSoldBetween(shop_->db(), {d(2025, 12, 1), d(2026, 1, 31)});
    // Goods numbers are put in capitals because the merged goods may be reported as B02 or b02.
    const auto numbers = [](const std::vector<GoodsFigures>& list) {
        QStringList out;
        for (const GoodsFigures& g : list)
            out << QStringLiteral("%1 %2 %3 %4").arg(g.no.toUpper(), g.name).arg(g.profit).arg(g.pieces);
        return out;
    };
    // B02 and b02 are one goods; its null profit counts 0. A tie goes by goods number.
    QCOMPARE(numbers(TopByProfit(goods)), (QStringList{"A01 衬衫 50 3", "B02 长裤 50 5", "C03 帽子 15 3"}));
    // By quantity B02 leads with 1 + 4 = 5 pieces. A01 and C03 tie at 3, and the goods number
    // decides again.
    QCOMPARE(numbers(TopByQuantity(goods)), (QStringList{"B02 长裤 50 5", "A01 衬衫 50 3", "C03 帽子 15 3"}));
    QCOMPARE(numbers(TopByQuantity(goods, 1)), (QStringList{"B02 长裤 50 5"}));
    QVERIFY(GoodsSoldBetween(shop_->db(), {d(2026, 3, 1), d(2026, 3, 31)}).empty());
}

void tst_salesstatistics::goodsSoldAsTheRangesSalesGive_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("a month") << d(2026, 1, 1) << d(2026, 1, 31);
    // November, December and 30 days of January are 30 + 31 + 30 = 91 days. The next row has 1 +
    // 31 + 31 + 28 + 1 = 92, so the two rows stand on either side of the limit where the way of
    // reading changes.
    QTest::newRow("91 days, the longest short range") << d(2025, 11, 1) << d(2026, 1, 30);
    QTest::newRow("92 days, starting on a sale's day") << d(2025, 11, 30) << d(2026, 3, 1);
    QTest::newRow("ending on a sale's day") << d(2025, 9, 1) << d(2025, 12, 31);
    QTest::newRow("years around every sale") << d(2020, 1, 1) << d(2030, 12, 31);
}

// Each engine reads the goods sold its own way (a data file over a long range in goods-number
// order with the day as an expression, a server grouping the numbers' text and folding the
// spellings of one goods): the same goods and figures as grouping the range's sales by the
// goods number plainly gives.
void tst_salesstatistics::goodsSoldAsTheRangesSalesGive()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    // Makes one comparable text of a goods line, with the number in capitals so that the spelling
    // chosen for a merged goods doesn't matter.
    const auto line = [](const QString& no, const QString& name, double profit, double pieces) {
        return QStringLiteral("%1|%2|%3|%4").arg(no.toUpper(), name).arg(profit).arg(pieces);
    };
    QStringList expected;
    const QString plain = QStringLiteral("select xNo, max(xName), total(xLirun), total(xNum) from xiaoshoujilu "
                                         "where xshijian between ? and ? group by xNo");
    shop_->db().forEachRow(plain, {from, to}, [](const QStringList&) {}, [&](RowValues r) {
        expected << line(r[0].toVariant().toString(), r[1].toVariant().toString(), r[2].toVariant().toDouble(),
                         r[3].toVariant().toDouble());
        return true;
    });
    // Two empty lists would compare equal and prove nothing.
    QVERIFY(!expected.isEmpty());
    QStringList gathered;
    for (const GoodsFigures& g : GoodsSoldBetween(shop_->db(), {from, to}))
        gathered << line(g.no, g.name, g.profit, g.pieces);
    // The order is left out of the comparison; the two queries may return the goods differently.
    expected.sort();
    gathered.sort();
    QCOMPARE(gathered, expected);
}

// A shop of the version before gets, at its next opening and once, the statistics' indexes
// (a data file), or loses the plain index on the sales' goods numbers (a server).
void tst_salesstatistics::olderShopGetsTheStatisticsIndexes()
{
    Database& db = shop_->db();
    const bool server = TestShop::onServer();
    // The server folds unquoted names to small letters, so the index created below as
    // xiaoshoujilu_xNo is listed as xiaoshoujilu_xno.
    const QString count = server
        ? QStringLiteral("select count(*) from pg_indexes where indexname in ('xiaoshoujilu_goods_sold', "
                         "'xiaoshoujilu_day_figures', 'xiaoshoujilu_xno')")
        : QStringLiteral("select count(*) from sqlite_master where name in ('xiaoshoujilu_goods_sold', 'xiaoshoujilu_day_figures')");
    const int expected = server ? 0 : 2;
    // A new shop must already be in the state that the upgrade is to reach. The same count after
    // reopening then shows that both ways end alike.
    QCOMPARE(shop_->scalar(count).toInt(), expected);
    TakeBackBeforeStocktaking(db); // which came after them
    if (server) {
        db.exec(QStringLiteral("create index xiaoshoujilu_xNo on xiaoshoujilu (xNo)"));
    } else {
        db.exec(QStringLiteral("drop index xiaoshoujilu_goods_sold"));
        db.exec(QStringLiteral("drop index xiaoshoujilu_day_figures"));
    }
    // One version below the step that brings the indexes, so that reopening runs this step and the
    // ones after it. The indexes are changed by hand first, as the stored version number alone
    // doesn't alter them.
    const int before = StatisticsIndexesSince - 1;
    db.exec(server ? QStringLiteral("update kestrova_schema set version = %1").arg(before)
                   : QStringLiteral("PRAGMA user_version = %1").arg(before));
    shop_->ctx.reopenDatabase();
    QCOMPARE(shop_->scalar(count).toInt(), expected);
    QCOMPARE(shop_->scalar(server ? QStringLiteral("select version from kestrova_schema")
                                  : QStringLiteral("PRAGMA user_version")).toInt(), SchemaVersion);
}

void tst_salesstatistics::stockByCategory()
{
    // A shop of its own, so that the goods of other tests can't add to the groups.
    TestShop shop;
    Database& db = shop.db();
    const QString goods = QStringLiteral("insert into Huopin (hNo, hLeibie, jiecun) values (?, ?, ?)");
    db.exec(goods, {"1", "男装", 100.5});
    db.exec(goods, {"2", "女装", 50});
    db.exec(goods, {"3", QVariant(), 7});
    db.exec(goods, {"4", "", 3});
    db.exec(goods, {"5", "男装", 25});
    db.exec(goods, {"6", "童装", QVariant()});
    db.exec(goods, {"7", "kids", 2});
    db.exec(goods, {"8", "Kids", 4});
    QStringList shown;
    // The category is put in small letters because the group of kids and Kids may be shown in
    // either spelling. The list runs from the highest value down: 100.5 + 25 = 125.5 comes first,
    // and the null value of 童装 counts 0 and comes last.
    for (const CategoryStock& c : StockByCategory(db))
        shown << QStringLiteral("%1=%2").arg(c.category.toLower()).arg(c.value);
    // Goods without a category are one group, whether the category is null or empty; a
    // category is one whatever the letter case of its spellings, shown in one of them.
    QCOMPARE(shown, (QStringList{"男装=125.5", "女装=50", "=10", "kids=6", "童装=0"}));
}

void tst_salesstatistics::todaysPurchases()
{
    const QString purchase =
        QStringLiteral("insert into jinhuojilu (jshijian, jNo, jren, jRukujia, jNum) values (?, 'A01', '王', ?, ?)");
    shop_->db().exec(purchase, {d(2026, 2, 1), 20, 5});
    shop_->db().exec(purchase, {d(2026, 2, 1), 7.5, 2});
    // Without a price this purchase adds nothing to the amount but still counts as a purchase of
    // one piece: 5 + 2 + 1 = 8 pieces, and 20 × 5 + 7.5 × 2 = 115. The purchase of the day before
    // must stay out.
    shop_->db().exec(purchase, {d(2026, 2, 1), QVariant(), 1});
    shop_->db().exec(purchase, {d(2026, 1, 31), 100, 100});
    const SalesStatistics s = GatherStatistics(shop_->db(), {d(2026, 2, 1), d(2026, 2, 28)}, Grouping::Day, d(2026, 2, 1));
    QCOMPARE(s.todayPurchases.purchases, 3);
    QCOMPARE(s.todayPurchases.pieces, 8.0);
    QCOMPARE(s.todayPurchases.amount, 115.0);
    QCOMPARE(of(s.todaySales), (Figures{1, 1, 20, 5}));
}

// For each statement, the index its plan must name and whether it may sort. The goods statement
// depends on the length of the range given here, so it appears twice.
void tst_salesstatistics::aggregatesReadThroughTheDateIndex_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("sorts");
    const Database& db = shop_->db();
    QTest::newRow("by day") << StatisticsSql::salesByDay << "COVERING INDEX xiaoshoujilu_day_figures" << false;
    QTest::newRow("range totals") << StatisticsSql::salesBetween << "COVERING INDEX xiaoshoujilu_day_figures" << false;
    // A short range's goods are few enough to sort.
    QTest::newRow("goods sold") << StatisticsSql::goodsSold(db, {d(2026, 1, 1), d(2026, 1, 31)})
                                << "INDEX xiaoshoujilu_xshijian" << true;
    QTest::newRow("goods sold over a long range") << StatisticsSql::goodsSold(db, {d(2024, 1, 1), d(2026, 12, 31)})
                                                  << "COVERING INDEX xiaoshoujilu_goods_sold" << false;
    QTest::newRow("purchases") << StatisticsSql::purchasesBetween << "INDEX jinhuojilu_jshijian" << false;
}

void tst_salesstatistics::aggregatesReadThroughTheDateIndex()
{
    if (TestShop::onServer())
        QSKIP("the data file's query plans");
    QFETCH(QString, sql);
    QFETCH(QString, index);
    QFETCH(bool, sorts);
    // The goods statement was already chosen in the data function; these dates just fill the two
    // placeholders.
    const ResultSet plan = shop_->db().query(QStringLiteral("explain query plan ") + sql, {d(2026, 1, 1), d(2026, 1, 31)});
    QStringList steps;
    for (int r = 0; r < plan.recordCount(); ++r)
        steps << plan.value(r, 3).toString();
    const QString shown = steps.join(u'\n');
    QVERIFY2(shown.contains(QStringLiteral("USING ") + index), qPrintable(shown));
    // SQLite names a TEMP B-TREE where it has to sort or group outside an index. A row with sorts
    // set permits this but doesn't demand it.
    if (!sorts)
        QVERIFY2(!shown.contains(QStringLiteral("TEMP B-TREE")), qPrintable(shown));
}

QTEST_GUILESS_MAIN(tst_salesstatistics)
#include "tst_salesstatistics.moc"
