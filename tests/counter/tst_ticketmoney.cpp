/*
 * Checks a sales ticket's arithmetic and refusals against figures worked by hand. Most tests come
 * in pairs: a _data function fills a table, and the function of the same name runs once per row,
 * fetching its columns by name. The functions for amounts, discounts and money text are called
 * directly, while scanning and typed entries are tried on a Ticket filled through goods(). Money
 * is compared as whole fen, so sums must agree exactly. A refusal is a message text, and an empty
 * one means the input was taken.
 */
#include "Ticket.h"
#include "TicketMoney.h"

#include <QTest>
#include <numeric>

using Fens = std::vector<Fen>;
// QTest carries column values in QVariant, so a type named in addColumn and QFETCH has to be known
// as a metatype.
Q_DECLARE_METATYPE(Fens)
Q_DECLARE_METATYPE(TicketDiscount::Kind)

namespace {

// The id gives the goods number, padded to three digits: 1 becomes NZ001, which the stock messages
// are compared with. Passing std::nullopt makes goods that have no price yet.
ScannedGoods goods(qint64 id, double stock, std::optional<double> price = 10.0)
{
    return {id, QStringLiteral("NZ%1").arg(id, 3, 10, QChar(u'0')), QStringLiteral("衬衫"), QStringLiteral("XL"), stock,
            price};
}

} // namespace

// The counter's money, worked by hand: lines to the fen, the ticket's discount spread over
// them so that they add up to what is due; and the ticket's refusals of what cannot be sold.
class tst_ticketmoney : public QObject {
    Q_OBJECT
private slots:
    void lineAmounts_data();
    void lineAmounts();
    void discountSpread_data();
    void discountSpread();
    void discountRefusals_data();
    void discountRefusals();
    void scansAddUp();
    void lineEntries_data();
    void lineEntries();
    void moneyText();
};

void tst_ticketmoney::lineAmounts_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("discount");
    QTest::addColumn<Fen>("fen");
    QTest::newRow("plain") << 19.9 << 2.0 << 0.0 << Fen(3980);
    QTest::newRow("tenth off") << 35.0 << 1.0 << 10.0 << Fen(3150);
    // 0.1 has no exact double, and 0.1 × 3 comes out slightly above 0.3; the amount must still be
    // exactly 30 fen.
    QTest::newRow("tenths that are no doubles") << 0.1 << 3.0 << 0.0 << Fen(30);
    // 19.9 × 3 × 0.85 = 50.745: the half fen goes up, though the double is 50.74499…
    QTest::newRow("half a fen up") << 19.9 << 3.0 << 15.0 << Fen(5075);
    // 1.00 less 33.33 % is 0.6667, that is 66.67 fen, which rounds to 67.
    QTest::newRow("to the nearer fen") << 1.0 << 1.0 << 33.33 << Fen(67);
    QTest::newRow("fraction of a unit") << 12.0 << 0.25 << 0.0 << Fen(300);
    QTest::newRow("all off") << 99.0 << 2.0 << 100.0 << Fen(0);
}

void tst_ticketmoney::lineAmounts()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, discount);
    QFETCH(Fen, fen);
    QCOMPARE(LineAmount(price, quantity, discount), fen);
}

void tst_ticketmoney::discountSpread_data()
{
    QTest::addColumn<Fens>("lines");
    QTest::addColumn<TicketDiscount::Kind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<Fen>("due");
    QTest::addColumn<Fens>("spread");
    // 合计 101.27, 抹零 1.27: shares 127 × 3980/10127 = 49.91, × 3150/10127 = 39.50,
    // × 2997/10127 = 37.58; rounded down 49 + 39 + 37 = 125, the two fen left go to the
    // largest remainders (0.91, 0.58).
    QTest::newRow("odd fen off three lines")
        << Fens{3980, 3150, 2997} << TicketDiscount::Kind::Amount << 1.27 << Fen(10000) << Fens{3930, 3111, 2959};
    // 10 % of 33.33 is 3.333: 3.33 off.
    QTest::newRow("percent of one line") << Fens{3333} << TicketDiscount::Kind::Percent << 10.0 << Fen(3000)
                                         << Fens{3000};
    // Equal remainders: the earlier line takes the fen left over.
    QTest::newRow("tie") << Fens{100, 100, 100} << TicketDiscount::Kind::Amount << 0.10 << Fen(290)
                         << Fens{96, 97, 97};
    QTest::newRow("no discount") << Fens{1234, 1} << TicketDiscount::Kind::Percent << 0.0 << Fen(1235)
                                 << Fens{1234, 1};
    QTest::newRow("everything off") << Fens{500, 250} << TicketDiscount::Kind::Percent << 100.0 << Fen(0)
                                    << Fens{0, 0};
    // The empty line's share is 100 × 0/1000 = 0, so the whole 100 fen comes off the second line
    // and no line goes below zero.
    QTest::newRow("a line of nothing") << Fens{0, 1000} << TicketDiscount::Kind::Amount << 1.0 << Fen(900)
                                       << Fens{0, 900};
    // With a total of 0 a share cannot be worked out as line/total, since that would divide by
    // zero; the lines must simply come back as they were.
    QTest::newRow("nothing to take from") << Fens{0, 0} << TicketDiscount::Kind::Amount << 0.0 << Fen(0)
                                          << Fens{0, 0};
}

void tst_ticketmoney::discountSpread()
{
    QFETCH(Fens, lines);
    QFETCH(TicketDiscount::Kind, kind);
    QFETCH(double, value);
    QFETCH(Fen, due);
    QFETCH(Fens, spread);
    const TicketFigures f = WorkOutTicket(lines, {kind, value});
    QCOMPARE(f.total, std::accumulate(lines.begin(), lines.end(), Fen(0)));
    QCOMPARE(f.due, due);
    QCOMPARE(f.total - f.discount, f.due);
    QCOMPARE(f.lines, spread);
    // The lines must add up to the amount due to the fen, whatever the rounding of the single
    // shares did.
    QCOMPARE(std::accumulate(f.lines.begin(), f.lines.end(), Fen(0)), f.due);
}

void tst_ticketmoney::discountRefusals_data()
{
    QTest::addColumn<TicketDiscount::Kind>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::newRow("negative percent") << TicketDiscount::Kind::Percent << -1.0 << "不能为负数";
    QTest::newRow("above 100 %") << TicketDiscount::Kind::Percent << 100.5 << "0 到 100";
    QTest::newRow("100 %") << TicketDiscount::Kind::Percent << 100.0 << "";
    // The test passes a total of 1000 fen, so 10.01 is one fen too many, while the next row's
    // 10.00 is just allowed.
    QTest::newRow("more than the total") << TicketDiscount::Kind::Amount << 10.01 << "不能超过合计";
    QTest::newRow("the whole total") << TicketDiscount::Kind::Amount << 10.0 << "";
    // NaN compares false with every number, so checks for "below 0" or "above the total" would
    // both let it through; it needs a refusal of its own.
    QTest::newRow("not a number") << TicketDiscount::Kind::Amount << std::nan("") << "必须是数字";
}

void tst_ticketmoney::discountRefusals()
{
    QFETCH(TicketDiscount::Kind, kind);
    QFETCH(double, value);
    QFETCH(QString, refusal);
    const QString problem = DiscountProblem(1000, {kind, value});
    // An expected refusal of "" needs its own branch: any string contains the empty one, so
    // contains() alone would accept an unwanted message.
    QVERIFY2(refusal.isEmpty() ? problem.isEmpty() : problem.contains(refusal), qPrintable(problem));
}

// A scanner's repeats add to the goods' one line, up to its stock, and no further.
void tst_ticketmoney::scansAddUp()
{
    Ticket t;
    int at = -1;
    QVERIFY(t.scan(goods(1, 1000), &at).isEmpty());
    QCOMPARE(at, 0);
    // One scan stands for one whole unit, so a stock of 0.5 refuses even the first. No line may be
    // left behind, which the index of goods 3 shows further down.
    QVERIFY(t.scan(goods(2, 0.5)).contains(QStringLiteral("超过库存最大限额!\n货品编号: NZ002")));
    // Together with the first scan these 999 make 1000, exactly the stock; the scan after them is
    // the first one over it.
    for (int i = 1; i < 1000; ++i)
        QVERIFY(t.scan(goods(1, 1000)).isEmpty());
    QCOMPARE(t.lines().size(), size_t(1));
    QCOMPARE(t.lines()[0].quantity, 1000.0);
    QCOMPARE(t.scan(goods(1, 1000), &at), QStringLiteral("超过库存最大限额!\n货品编号: NZ001"));
    QCOMPARE(t.lines()[0].quantity, 1000.0);
    QVERIFY(t.scan(goods(3, 5, std::nullopt), &at).isEmpty());
    // Index 1 directly after goods 1 proves that the refused goods 2 took no line.
    QCOMPARE(at, 1);
    QCOMPARE(t.unpricedLine(), 1);
    QCOMPARE(t.figures({}).total, Fen(1000000)); // the line without a price counts nothing yet
}

void tst_ticketmoney::lineEntries_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: taken
    QTest::addColumn<Fen>("amount");      // the line's amount afterwards
    QTest::newRow("quantity") << "quantity" << "3" << "" << Fen(3000);
    QTest::newRow("quantity with a fraction") << "quantity" << " 2.5 " << "" << Fen(2500);
    QTest::newRow("quantity all the stock") << "quantity" << "5" << "" << Fen(5000);
    QTest::newRow("quantity above the stock") << "quantity" << "5.5" << "超过库存最大限额!\n货品编号: NZ001" << Fen(1000);
    QTest::newRow("quantity zero") << "quantity" << "0" << "大于 0" << Fen(1000);
    QTest::newRow("quantity negative") << "quantity" << "-2" << "大于 0" << Fen(1000);
    QTest::newRow("quantity with letters") << "quantity" << "2x" << "必须是数字" << Fen(1000);
    QTest::newRow("quantity empty") << "quantity" << "" << "必须是数字" << Fen(1000);
    QTest::newRow("price") << "price" << "12.34" << "" << Fen(1234);
    // D is taken as an exponent letter like E: 1.5D1 is 15, so 1500 fen.
    QTest::newRow("price with an exponent") << "price" << "1.5D1" << "" << Fen(1500);
    QTest::newRow("price of nothing") << "price" << "0" << "" << Fen(0);
    QTest::newRow("price negative") << "price" << "-1" << "不能为负数" << Fen(1000);
    // 1e300 is a valid double but far beyond what an amount can hold, so it gets a different
    // refusal from 1e999, which does not fit a double at all.
    QTest::newRow("price of 1e300") << "price" << "1e300" << "金额过大" << Fen(1000);
    QTest::newRow("price beyond a double") << "price" << "1e999" << "必须是数字" << Fen(1000);
    QTest::newRow("discount") << "discount" << "25" << "" << Fen(750);
    QTest::newRow("discount above 100") << "discount" << "100.01" << "0 到 100" << Fen(1000);
    QTest::newRow("discount below 0") << "discount" << "-5" << "0 到 100" << Fen(1000);
}

void tst_ticketmoney::lineEntries()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    QFETCH(Fen, amount);
    Ticket t;
    // Each row starts from one unit at 10.00 with 5 in stock. A refused entry must therefore leave
    // the amount at 1000, which is why the table gives 1000 beside each refusal.
    t.scan(goods(1, 5));
    const QString problem = field == u"quantity" ? t.setQuantity(0, text)
                            : field == u"price"  ? t.setPrice(0, text)
                                                 : t.setDiscount(0, text);
    QVERIFY2(refusal.isEmpty() ? problem.isEmpty() : problem.contains(refusal), qPrintable(problem));
    QCOMPARE(t.lineAmounts().at(0), amount);
}

void tst_ticketmoney::moneyText()
{
    QCOMPARE(MoneyText(0), QStringLiteral("0.00"));
    QCOMPARE(MoneyText(5), QStringLiteral("0.05"));
    QCOMPARE(MoneyText(123456), QStringLiteral("1234.56"));
    QCOMPARE(MoneyText(-150), QStringLiteral("-1.50"));
    // The double nearest to 2.675 lies slightly below it, yet the half fen must go up to 268. The
    // negative value mirrors this, so halves round away from zero.
    QCOMPARE(ToFen(2.675), Fen(268));
    QCOMPARE(ToFen(-2.675), Fen(-268));
}

QTEST_GUILESS_MAIN(tst_ticketmoney)
#include "tst_ticketmoney.moc"
