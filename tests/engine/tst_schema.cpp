/*
 * Compares the tables and columns an engine really has with the catalogue in ShopTables, then
 * tries inserts that must be refused or accepted alike on both engines. refusals_data builds its
 * rows partly by hand and partly from the catalogue, seven for each number column, with samples
 * and rowWith supplying the other values an insert needs. refusals runs each row in a transaction
 * on the one shared shop, so that rows do not see each other's data. A change to the catalogue
 * therefore changes the tests as well.
 */
#include "Catalogue.h"
#include "DbError.h"
#include "TestShop.h"
#include "Transaction.h"

#include <QHash>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

// Each engine's schema against the one catalogue of the shop's tables, and the refusals a
// data file and a server must give alike. Registered on both engines.
class tst_schema : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tablesAreTheCatalogues();
    void columnsAreTheCatalogues();
    void refusals_data();
    void refusals();

private:
    std::unique_ptr<TestShop> shop_; // each row's statements are rolled back
};

namespace {

// Tables the engine keeps for itself beside the shop's: a data file's key counters, a
// server's schema version.
const QStringList engineOwnTables = {QStringLiteral("sqlite_sequence"), QStringLiteral("kestrova_schema")};

QStringList engineTables(TestShop& shop)
{
    // Both statements leave out views, and the server's also keeps to the current schema, so
    // tables elsewhere in the database do not count.
    const QString sql = TestShop::onServer()
                            ? QStringLiteral("select table_name from information_schema.tables "
                                             "where table_schema = current_schema() and table_type = 'BASE TABLE'")
                            : QStringLiteral("select name from sqlite_master where type = 'table'");
    const ResultSet rs = shop.db().query(sql);
    QStringList names;
    for (int r = 0; r < rs.recordCount(); ++r)
        if (!engineOwnTables.contains(rs.value(r, 0).toString(), Qt::CaseInsensitive))
            names << rs.value(r, 0).toString().toLower();
    // Lower case and sorted, as tablesAreTheCatalogues does with its own list; letter case and the
    // engine's order then make no difference.
    names.sort();
    return names;
}

// What a row of each table with number columns needs besides them: the statements that
// make what it points to, and its columns that must have a value. A table added to the
// catalogue with number columns gets its entry here.
struct Sample {
    // Run before the tested insert and in the same transaction, so these rows go with it.
    QStringList before;
    // A QVariantMap is sorted by key, which lets rowWith take names and values separately and
    // still have them in the same order.
    QVariantMap required;
};

const QHash<QString, Sample>& samples()
{
    // Built at the first call and kept. xiaopiaohang and tuihuohang need a statement beforehand:
    // it makes the row with ID 1 in xiaopiao or tuihuo that their phPID or thTID then names.
    static const QHash<QString, Sample> all = {
        {QStringLiteral("Huopin"), {{}, {{QStringLiteral("hNo"), QStringLiteral("N1")}}}},
        {QStringLiteral("xiaoshoujilu"),
         {{}, {{QStringLiteral("xshijian"), QDate(2026, 1, 5)}, {QStringLiteral("xNo"), QStringLiteral("N1")}}}},
        {QStringLiteral("jinhuojilu"),
         {{}, {{QStringLiteral("jshijian"), QDate(2026, 1, 5)}, {QStringLiteral("jNo"), QStringLiteral("N1")}}}},
        {QStringLiteral("lingshoujia"), {{}, {{QStringLiteral("lNo"), QStringLiteral("N1")}, {QStringLiteral("lJia"), 1.0}}}},
        {QStringLiteral("xiaopiao"),
         {{},
          {{QStringLiteral("pNo"), QStringLiteral("20260105-0001")}, {QStringLiteral("pshijian"), QDate(2026, 1, 5)},
           {QStringLiteral("pShike"), QStringLiteral("10:00:00")}, {QStringLiteral("pXuhao"), 1},
           {QStringLiteral("pCaozuoyuan"), QStringLiteral("admin")}, {QStringLiteral("pFukuan"), QStringLiteral("现金")}}}},
        {QStringLiteral("xiaopiaohang"),
         {{QStringLiteral("insert into xiaopiao (PID, pNo, pshijian, pShike, pXuhao, pCaozuoyuan, pFukuan) "
                          "values (1, '20260105-0001', '2026-01-05', '10:00:00', 1, 'admin', '现金')")},
          {{QStringLiteral("phPID"), 1}, {QStringLiteral("phNo"), QStringLiteral("N1")}}}},
        {QStringLiteral("pandianhang"), {{}, {{QStringLiteral("PID"), 1}, {QStringLiteral("phNo"), QStringLiteral("N1")}}}},
        {QStringLiteral("zuidikucun"), {{}, {{QStringLiteral("zNo"), QStringLiteral("N1")}, {QStringLiteral("zZuidi"), 1.0}}}},
        {QStringLiteral("tuihuo"),
         {{},
          {{QStringLiteral("tNo"), QStringLiteral("T20260105-0001")}, {QStringLiteral("tRiqi"), QDate(2026, 1, 5)},
           {QStringLiteral("tShike"), QStringLiteral("10:00:00")}, {QStringLiteral("tXuhao"), 1},
           {QStringLiteral("tCaozuoyuan"), QStringLiteral("admin")}, {QStringLiteral("tFukuan"), QStringLiteral("现金")}}}},
        {QStringLiteral("tuihuohang"),
         {{QStringLiteral("insert into tuihuo (TID, tNo, tRiqi, tShike, tXuhao, tCaozuoyuan, tFukuan) "
                          "values (1, 'T20260105-0001', '2026-01-05', '10:00:00', 1, 'admin', '现金')")},
          {{QStringLiteral("thTID"), 1}, {QStringLiteral("thNo"), QStringLiteral("N1")}}}},
    };
    return all;
}

// A row of table with its required columns filled and column set to value.
std::pair<QString, QVariantList> rowWith(const ShopTable& table, const QString& column, const QVariant& value)
{
    // insert replaces a value already there, so a required column under test appears once, with
    // the tested value. For lJia of lingshoujia and 12.5 this gives "insert into lingshoujia
    // (lJia,lNo) values (?,?)" with 12.5 and "N1".
    QVariantMap row = samples().value(table.name).required;
    row.insert(column, value);
    QStringList marks(row.size(), QStringLiteral("?"));
    return {QStringLiteral("insert into %1 (%2) values (%3)").arg(table.name, row.keys().join(u','), marks.join(u',')),
            row.values()};
}

} // namespace

void tst_schema::initTestCase()
{
    shop_ = std::make_unique<TestShop>();
}

void tst_schema::cleanupTestCase()
{
    shop_.reset();
}

void tst_schema::tablesAreTheCatalogues()
{
    QStringList catalogue;
    for (const ShopTable& t : ShopTables())
        catalogue << t.name.toLower();
    catalogue.sort();
    // Fails in both directions: for a table the engine lacks and for one the catalogue does not
    // name.
    QCOMPARE(engineTables(*shop_), catalogue);
}

// In the catalogue's order and letter case: a copy names them so, and so do the results.
void tst_schema::columnsAreTheCatalogues()
{
    for (const ShopTable& t : ShopTables()) {
        // The condition is never true, so no records come back, but the field names do.
        const ResultSet rs = shop_->db().query(QStringLiteral("select * from %1 where 1 = 0").arg(t.name));
        QCOMPARE(rs.fieldNames(), t.columns);
        // The key has to be the first column. value(0) gives an empty text for a table without
        // columns instead of reading past the end.
        QCOMPARE(t.columns.value(0), t.key);
        // A misspelt number column would make its inserts fail for the wrong reason, and the
        // refusals expected below would seem to hold.
        for (const QString& number : t.numbers)
            QVERIFY2(t.columns.contains(number), qPrintable(number));
    }
}

void tst_schema::refusals_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<bool>("refused");
    // In these three tables the column has the table's own name, so a single argument fills both
    // places of %1.
    for (const char* list : {"leibie", "danwei", "pinpai"}) {
        const QString insert = QStringLiteral("insert into %1 (%1) values (?)").arg(QLatin1String(list));
        const QString before = QStringLiteral("insert into %1 (%1) values ('Tee')").arg(QLatin1String(list));
        QTest::addRow("%s: empty name", list) << QStringList{} << insert << QVariantList{QString()} << true;
        // The limit is in characters: twenty 衫 are 60 bytes in UTF-8 and must still be accepted.
        QTest::addRow("%s: 20 characters", list) << QStringList{} << insert << QVariantList{QString(20, u'衫')} << false;
        QTest::addRow("%s: 21 characters", list) << QStringList{} << insert << QVariantList{QString(21, u'衫')} << true;
        QTest::addRow("%s: same name in other letter case", list)
            << QStringList{before} << insert << QVariantList{QStringLiteral("TEE")} << true;
        // The counterpart of the row before: with "Tee" present a different name is accepted, so
        // it is the equal name that gets refused there.
        QTest::addRow("%s: another name", list) << QStringList{before} << insert << QVariantList{QStringLiteral("Top")} << false;
    }
    const QString user = QStringLiteral("insert into admin (caozuoyuan, mima, isguanli) values (?, ?, ?)");
    const QString digest = QStringLiteral("0123456789abcdef0123456789abcdef");
    QTest::newRow("admin: empty name") << QStringList{} << user << QVariantList{QString(), digest, false} << true;
    QTest::newRow("admin: 21 characters") << QStringList{} << user << QVariantList{QString(21, u'名'), digest, false} << true;
    // Nothing is inserted beforehand, so this row counts on a new shop already having its
    // administrator.
    QTest::newRow("admin: the administrator in other letter case")
        << QStringList{} << user << QVariantList{QStringLiteral("ADMIN"), digest, false} << true;
    QTest::newRow("Huopin: goods number in other letter case")
        << QStringList{QStringLiteral("insert into Huopin (hNo) values ('ab-1')")}
        << QStringLiteral("insert into Huopin (hNo) values (?)") << QVariantList{QStringLiteral("AB-1")} << true;
    const double inf = std::numeric_limits<double>::infinity();
    for (const ShopTable& t : ShopTables()) {
        // Stops the whole run, because inserts lacking their required columns could be refused for
        // that and hide what the rows are meant to show.
        if (!t.numbers.isEmpty() && !samples().contains(t.name))
            qFatal("no sample row of %s for its number columns", qPrintable(t.name));
        const Sample sample = samples().value(t.name);
        for (const QString& column : t.numbers) {
            // Kept in a variable because the lambda below uses its constData for every row name.
            const QByteArray where = (t.name + u'.' + column).toUtf8();
            const auto row = [&](const char* what, const QVariant& value, bool refused) {
                const auto [sql, params] = rowWith(t, column, value);
                QTest::addRow("%s: %s", where.constData(), what) << sample.before << sql << params << refused;
            };
            row("a number", 12.5, false);
            row("a number as text", QStringLiteral("12.5"), false);
            // Null is refused just where the sample lists the column as required, since the null
            // then takes the place of the sample's value. Other number columns must accept it.
            row("nothing", QVariant(), sample.required.contains(column));
            row("text", QStringLiteral("abc"), true);
            // NaN and the infinities are doubles, so a check of the type alone would let them in.
            row("NaN", std::nan(""), true);
            row("infinity", inf, true);
            row("minus infinity", -inf, true);
        }
    }
}

void tst_schema::refusals()
{
    QFETCH(QStringList, before);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(bool, refused);
    // Undone when it goes out of scope, also when a check ends the function early. The next row
    // thus finds the shop without "Tee" or the row with ID 1.
    Transaction undone(shop_->db());
    // Outside the try block on purpose: a preparing statement that fails must not pass for the
    // refusal under test.
    for (const QString& statement : before)
        shop_->db().exec(statement);
    bool threw = false;
    try {
        shop_->db().exec(sql, params);
    } catch (const DbError&) {
        // DbError alone counts as a refusal; any other exception leaves the test. The flag lets
        // the same comparison serve rows that must be accepted.
        threw = true;
    }
    QCOMPARE(threw, refused);
}

QTEST_MAIN(tst_schema)
#include "tst_schema.moc"
