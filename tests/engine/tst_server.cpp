/*
 * Runs the engine against a real PostgreSQL server, apart from the first test, which compares
 * rewritten statement text without a connection. The other tests work on live databases, mostly
 * through a TestShop local to the test function. Table-driven tests come in pairs, a _data method
 * filling the rows and its partner running once per row. Expected failures are caught as DbError
 * and judged by their text, with a QFAIL after the call for the case that nothing was thrown. Many
 * tests then query the database again, because what a failure leaves behind matters as much as its
 * message.
 */
#include "AddAdministrator.h"
#include "DbError.h"
#include "Installation.h"
#include "Operators.h"
#include "Schema.h"
#include "postgres/Dialect.h"
#include "Settings.h"
#include "TestShop.h"
#include "Transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The engine in server mode: the statement text the server reads, the values as they
// arrive, and every failure a message that names the server and never its password.
class tst_server : public QObject {
    Q_OBJECT
private slots:
    // QTest runs these slots in the order declared and calls a slot ending in _data to fill the
    // table of its partner, so the two names of a pair must stay in step.
    void statementText_data();
    void statementText();
    void shortPatternsLeaveTheTrigramIndex_data();
    void shortPatternsLeaveTheTrigramIndex();
    void valuesArriveTyped();
    void manyRowsStream();
    void stoppingEarlyLeavesLinkUsable();
    void nulIsRefusedNothingStored();
    void lockingReadOfASearch();
    void failuresLeadWithWhatToDo_data();
    void failuresLeadWithWhatToDo();
    void startFailures_data();
    void startFailures();
    void nonUtf8DatabaseIsRefused();
    void lostLinkFailsThenReconnects();
    void lostLinkInsideTransactionStoresNothing();
    void setupRefusesDatabaseWithOurTables();
    void addAdministratorOnServer();
};

namespace {

// Ends every other connection to the shop's database, as a server restart would.
void cutLinks(TestShop& shop)
{
    // A second connection is needed because the statement below spares the backend that runs it;
    // sent over the shop's own link, it would leave that link standing.
    Database other = Database::connect(TestServer(shop.ctx.settings.server.database), TestServerPassword());
    // pg_stat_activity lists the whole server, so the datname filter keeps connections to other
    // databases alive.
    other.query(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = current_database() and pid <> pg_backend_pid()"));
}

} // namespace

void tst_server::statementText_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("server");
    QTest::newRow("parameters numbered") << "select * from t where a = ? and b = ?"
                                         << "select * from t where a = $1 and b = $2";
    // A ? inside quotes must not move the counter: the last one is the third in the text and still
    // becomes $1.
    QTest::newRow("quoted ? and like left alone") << "select '?', 'a like b', \"x?\" from t where a = ?"
                                                  << "select '?', 'a like b', \"x?\" from t where a = $1";
    // The doubled quote does not end the literal, so the ? after it is still text.
    QTest::newRow("doubled quote inside text") << "select 'it''s ?' where a = ?" << "select 'it''s ?' where a = $1";
    // A like becomes two arms. A pattern with three characters in a row that are neither % nor _
    // takes the plain ilike, which a trigram index can serve; a pattern without such a run takes
    // the arm with || '' added, an expression the index does not match. Both arms select the same
    // rows. One ? turns into four uses of $1, and escape '' makes a backslash an ordinary
    // character.
    QTest::newRow("like before order by") << "select a from t where a like '%' || ? || '%' order by a"
                        << "select a from t where ((a)::text ilike ('%' || $1 || '%') escape '' and ('%' || $1 || '%') ~ '[^%_]{3}' or ((a)::text || '') ilike ('%' || $1 || '%') escape '' and not ('%' || $1 || '%') ~ '[^%_]{3}') order by a";
    // With nothing after the pattern the rewritten text still ends in a space, and the comparison
    // is exact.
    QTest::newRow("like at the end") << "select ? like ?"
                        << "select (($1)::text ilike ($2) escape '' and ($2) ~ '[^%_]{3}' or (($1)::text || '') ilike ($2) escape '' and not ($2) ~ '[^%_]{3}') ";
    // The closing parenthesis ends the pattern, so the comma and c stay outside the expansion.
    QTest::newRow("like inside parentheses") << "select (a like b), c"
                        << "select ( ((a)::text ilike (b) escape '' and (b) ~ '[^%_]{3}' or ((a)::text || '') ilike (b) escape '' and not (b) ~ '[^%_]{3}') ), c";
    // The left operand is the whole call numtext(h), not just (h), and it reaches back no further
    // than the and.
    QTest::newRow("like of a call, after and") << "select * from t where x = ? and numtext(h) like ? order by x"
                        << "select * from t where x = $1 and ((numtext(h))::text ilike ($2) escape '' and ($2) ~ '[^%_]{3}' or ((numtext(h))::text || '') ilike ($2) escape '' and not ($2) ~ '[^%_]{3}') order by x";
    // A statement that brings its own escape clause keeps it and gets no second arm; the operand
    // is cast and like becomes ilike.
    QTest::newRow("like with its own escape") << "select a like b escape '!'" << "select a ::text ilike b escape '!'";
    // PostgreSQL folds unquoted names to lower case, so HID would come back as hid. The alias y
    // and the Chinese one have no capitals to lose and stay unquoted.
    QTest::newRow("mixed-case alias quoted") << "select ID as HID, hNo as 货品编号, x as y from t"
                                             << "select ID as \"HID\", hNo as 货品编号, x as y from t";
}

void tst_server::statementText()
{
    QFETCH(QString, sql);
    QFETCH(QString, server);
    QCOMPARE(ServerStatementText(sql), server);
}

void tst_server::shortPatternsLeaveTheTrigramIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("one character") << "北" << false;
    QTest::newRow("two characters") << "衬衫" << false;
    // Three characters long, but the _ is a wildcard, so no three literal characters stand in a
    // row.
    QTest::newRow("three with a wildcard between") << "衬_1" << false;
    QTest::newRow("three characters") << "衬衫1" << true;
    QTest::newRow("a longer number") << "12345" << true;
}

// The goods search as the server plans it: the trigram index can serve it only where the
// pattern lets the index narrow it down; the same rows either way.
void tst_server::shortPatternsLeaveTheTrigramIndex()
{
    QFETCH(QString, text);
    QFETCH(bool, indexed);
    TestShop shop;
    // The names run from 衬衫1 to 衬衫20000. The pattern 北 occurs in brands but in no name, so its
    // search must find nothing.
    shop.db().exec(QStringLiteral("insert into Huopin (hNo, hName, hPinpai) select 'G' || i, '衬衫' || i, "
                                  "case when i % 5 = 0 then '北屿' else '溪禾' end from generate_series(1, 20000) as g(i)"));
    // Gives the planner statistics for the rows just inserted, before any plan is asked for.
    shop.db().exec(QStringLiteral("analyze Huopin"));
    // Whether the index can serve at all, whatever the table's size makes cheapest.
    shop.db().exec(QStringLiteral("set enable_seqscan = off"));
    const QString search = QStringLiteral("select ID from Huopin where hName like '%' || ? || '%'");
    const ResultSet plan = shop.db().query(QStringLiteral("explain ") + search, {text});
    QStringList lines;
    for (int r = 0; r < plan.recordCount(); ++r)
        lines << plan.value(r, 0).toString();
    // Explain plans the search with the bound text without running it; an index with trgm in its
    // name must appear in the plan exactly when the row expects it.
    QVERIFY2(lines.join(u'\n').contains(QStringLiteral("trgm")) == indexed, qPrintable(lines.join(u'\n')));
    // Counts the rows without using like, as an independent check. 衬衫1 is found 11111 times (1, 10
    // to 19, 100 to 199 and so on up to 19999) and 12345 once. strpos takes the _ of 衬_1 literally
    // and finds nothing, hence the regular expression for that one text.
    const qint64 expected = shop.scalar(QStringLiteral("select count(*) from Huopin where strpos(hName::text, ?) > 0 "
                                                       "or (? = '衬_1' and hName::text ~ '^衬.1')"),
                                        {text, text}).toLongLong();
    QCOMPARE(qint64(shop.db().query(search, {text}).recordCount()), expected);
}

void tst_server::valuesArriveTyped()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("A1"), 3, 12.5);
    const ResultSet rs = shop.db().query(QStringLiteral(
        "select ID, hNo, hNum, hBak, hGuige is null as blank, date '2026-03-15' as day, null as nothing from Huopin"));
    // The server folds unquoted names, yet the fields must come back spelled as the program writes
    // them.
    QCOMPARE(rs.fieldNames(), (QStringList{"ID", "hNo", "hNum", "hBak", "blank", "day", "nothing"}));
    QCOMPARE(rs.value(0, 0).typeId(), QMetaType::LongLong);
    QCOMPARE(rs.value(0, 1), QVariant(QStringLiteral("A1")));
    QCOMPARE(rs.value(0, 2), QVariant(3.0));
    QCOMPARE(rs.value(0, 3), QVariant(QStringLiteral("有待添加中...")));
    QCOMPARE(rs.value(0, 4), QVariant(false));
    QCOMPARE(rs.value(0, 5), QVariant(QDate(2026, 3, 15)));
    QVERIFY(rs.value(0, 6).isNull());
    // Bound values keep every bit and every character.
    const double third = 1.0 / 3;
    // The value itself holds a quote, $1 and ?, none of which may be taken for a delimiter or a
    // placeholder.
    const QString odd = QStringLiteral("O'Neil \"x\" $1 ? 衫");
    // One third has no exact decimal form, so equality holds only if no digit is lost on the way
    // there and back.
    QCOMPARE(shop.scalar(QStringLiteral("select ? :: double precision"), {third}).toDouble(), third);
    QCOMPARE(shop.scalar(QStringLiteral("select ? :: text"), {odd}).toString(), odd);
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from Huopin where hNo = ?"), {QStringLiteral("a1")}).toLongLong(),
             1); // without letter case, as in a data file
}

void tst_server::manyRowsStream()
{
    TestShop shop;
    const ResultSet rs = shop.db().query(QStringLiteral("select i, 'x' || i as name, i * 0.5 as half "
                                                        "from generate_series(1, 200000) as g(i)"));
    QCOMPARE(rs.recordCount(), 200000);
    // Rows count from 0 and i from 1, so row 199999 holds i = 200000 and its half is 100000.
    QCOMPARE(rs.value(199999, 1), QVariant(QStringLiteral("x200000")));
    QCOMPARE(rs.value(199999, 2).toDouble(), 100000.0);
}

void tst_server::stoppingEarlyLeavesLinkUsable()
{
    TestShop shop;
    int seen = 0;
    // The callback returns true for rows 1 and 2 and false at the third, which ends the reading
    // with nearly a million rows still to come.
    shop.db().forEachRow(QStringLiteral("select i from generate_series(1, 1000000) as g(i)"), {},
                         [](const QStringList&) {}, [&](RowValues) { return ++seen < 3; });
    QCOMPARE(seen, 3);
    // Rows left over from the stopped statement would get in the way of this one on the same link.
    QCOMPARE(shop.scalar(QStringLiteral("select 41 + 1")).toLongLong(), 42);
}

void tst_server::nulIsRefusedNothingStored()
{
    TestShop shop;
    try {
        // PostgreSQL text cannot hold a NUL. Passed on as a C string, the value would be cut to
        // "a" and stored without any error, which the count below rules out.
        shop.db().exec(QStringLiteral("insert into leibie (leibie) values (?)"), {QStringLiteral("a") + QChar(u'\0')});
        QFAIL("stored");
    } catch (const DbError& e) {
        QVERIFY(e.text().contains(QStringLiteral("NUL")));
    }
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from leibie")).toLongLong(), 0);
}

// The lock goes after the like's own ending, not inside its pattern.
void tst_server::lockingReadOfASearch()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("A1"), 3, 12.5);
    Transaction tx(shop.db());
    const ResultSet rs = shop.db().queryForUpdate(QStringLiteral("select hNo from Huopin where hNo like ?"), {QStringLiteral("a%")});
    // The pattern a% finds A1 because like is sent as ilike.
    QCOMPARE(rs.recordCount(), 1);
}

void tst_server::failuresLeadWithWhatToDo_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("lead");
    QTest::addColumn<QString>("server");
    // Copies the operators already there onto themselves, which works as a duplicate because a new
    // shop has the operator admin.
    QTest::newRow("duplicate name") << "insert into admin (caozuoyuan, mima) select caozuoyuan, mima from admin"
                                    << "拒绝保存" << "duplicate key";
    QTest::newRow("not a number") << "update Huopin set hNum = 'abc'" << "拒绝了其中的一个值" << "invalid input syntax";
    QTest::newRow("missing table") << "select * from nosuchtable" << "数据表与本程序不符" << "does not exist";
    // An error raised by hand fits none of the kinds above, so the general sentence has to lead.
    QTest::newRow("anything else") << "do $$ begin raise exception 'boom'; end $$" << "没有完成这一步" << "boom";
}

// The server's English stays for the administrator, after a sentence for the operator.
void tst_server::failuresLeadWithWhatToDo()
{
    QFETCH(QString, sql);
    QFETCH(QString, lead);
    QFETCH(QString, server);
    TestShop shop;
    shop.addGoods(QStringLiteral("A1"), 3, 12.5);
    try {
        shop.db().exec(sql);
        QFAIL("ran");
    } catch (const DbError& e) {
        // The first line is for the operator and must ask for something (请); the server's own
        // words may come only from the second line on.
        const QString first = e.text().section(u'\n', 0, 0);
        QVERIFY2(first.contains(lead) && first.contains(QStringLiteral("请")), qPrintable(e.text()));
        QVERIFY2(e.text().section(u'\n', 1).contains(server), qPrintable(e.text()));
    }
}

void tst_server::startFailures_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reason");
    QTest::newRow("server unreachable") << "unreachable" << "无法连接数据库服务器";
    QTest::newRow("wrong role password") << "password" << "password authentication failed";
    QTest::newRow("database without our tables") << "no tables" << "没有本系统的数据表";
    QTest::newRow("newer schema") << "newer" << "较新版本";
    QTest::newRow("schema version 0") << "version 0" << "不是 Kestrova 写下的版本";
    QTest::newRow("schema version far below") << "version -2000000000" << "不是 Kestrova 写下的版本";
    // The largest 32-bit integer: a version check that added to it would overflow.
    QTest::newRow("schema version far above") << "version 2147483647" << "较新版本";
    QTest::newRow("no version row") << "no version row" << "kestrova_schema 中有 0 行";
    QTest::newRow("two version rows") << "two version rows" << "kestrova_schema 中有 2 行";
    QTest::newRow("over the network without a root certificate") << "no root certificate" << "databaseSslRootCert";
}

// Each start-up failure is a message naming the server, never holding the password.
void tst_server::startFailures()
{
    QFETCH(QString, problem);
    QFETCH(QString, reason);
    TestShop shop;
    // A changed copy, so that the shop's own connection keeps working and can look at the database
    // after the failed start.
    Settings settings = shop.ctx.settings;
    QString password = settings.databasePassword;
    // A host given as a folder path makes libpq look for a Unix socket there.
    if (problem == u"unreachable")
        settings.server.server = shop.folder(); // no server listens there
    if (problem == u"password")
        password = QStringLiteral("not-the-role-password");
    if (problem == u"no tables")
        shop.db().exec(QStringLiteral("drop table kestrova_schema"));
    if (problem == u"newer")
        shop.db().exec(QStringLiteral("update kestrova_schema set version = ?"), {SchemaVersion + 1});
    // The prefix is eight characters long, so "version -2000000000" yields -2000000000.
    if (problem.startsWith(u"version "))
        shop.db().exec(QStringLiteral("update kestrova_schema set version = ?"), {problem.mid(8).toInt()});
    if (problem == u"no version row")
        shop.db().exec(QStringLiteral("delete from kestrova_schema"));
    if (problem == u"two version rows")
        shop.db().exec(QStringLiteral("insert into kestrova_schema (version) values (1)"));
    if (problem == u"no root certificate")
        settings.server.server = QStringLiteral("192.0.2.1:5432"); // refused before any packet leaves
    settings.databasePassword = password;
    // Sums up the schema in one text: the number of indexes, a space, then the versions, as in
    // "1,4" for two rows. Without coalesce an empty version table would make the whole text null,
    // and the comparison at the end would be skipped.
    const QString state = QStringLiteral("select (select count(*) from pg_indexes where schemaname = 'public') || ' ' || "
                                         "coalesce((select string_agg(version::text, ',' order by version) "
                                         "from kestrova_schema), '')");
    // With kestrova_schema dropped the state query itself would fail, so there is nothing to
    // compare.
    const QString before = problem == u"no tables" ? QString() : shop.scalar(state).toString();
    try {
        OpenShop(settings, shop.folder());
        QFAIL("opened");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        QVERIFY2(e.text().contains(settings.server.server), qPrintable(e.text()));
        QVERIFY(!e.text().contains(password));
        // Among these problems the wrong password alone is expected to report isNotADatabase.
        QCOMPARE(e.isNotADatabase(), problem == u"password");
    }
    if (!before.isEmpty())
        QCOMPARE(shop.scalar(state).toString(), before); // nothing upgraded
}

// A database in another encoding counts a name's length in bytes: setup and start refuse it
// and say how to make one that works.
void tst_server::nonUtf8DatabaseIsRefused()
{
    // The process id keeps test runs at the same time on one server from using the same name.
    const QString name = QStringLiteral("kt_ascii_%1").arg(QCoreApplication::applicationPid());
    Database maintenance = Database::connect(TestServer(QStringLiteral("postgres")), TestServerPassword());
    // PostgreSQL accepts an encoding other than the template's only with template0, and the C
    // locale goes with any encoding.
    maintenance.exec(QStringLiteral("create database %1 encoding 'SQL_ASCII' template template0 locale 'C'").arg(name));
    QTemporaryDir folder;
    // The QTest macros return from this lambda and not from the test, so a failed step does not by
    // itself skip the drop at the end.
    const auto refused = [&](const std::function<void()>& step) {
        try {
            step();
            QFAIL("a database that is not UTF-8 was used");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("SQL_ASCII")) && e.text().contains(QStringLiteral("createdb -E UTF8")),
                     qPrintable(e.text()));
        }
    };
    refused([&] {
        CreateServerInstallation(folder.path(), TestServer(name), TestServerPassword(), QStringLiteral("boss"),
                                 QStringLiteral("pw"), false);
    });
    // The refusal has to come before the settings file is written, or the folder would look
    // installed.
    QVERIFY(!QFileInfo::exists(QDir(folder.path()).filePath(Settings::fileName())));
    refused([&] { OpenServer(TestServer(name), TestServerPassword()); });
    {
        Database db = Database::connect(TestServer(name), TestServerPassword());
        // No table may have been made before the encoding was checked; the block also closes this
        // connection before the drop.
        QCOMPARE(db.query(QStringLiteral("select count(*) from pg_tables where schemaname = 'public'")).value(0, 0).toInt(), 0);
    }
    // Sent from the postgres database, since a database cannot be dropped over a connection to
    // itself; force ends any link still open to it.
    maintenance.exec(QStringLiteral("drop database %1 with (force)").arg(name));
}

// The action in hand fails with a message; the next one finds the link made again.
void tst_server::lostLinkFailsThenReconnects()
{
    TestShop shop;
    shop.addGoods(QStringLiteral("A1"), 3, 12.5);
    cutLinks(shop);
    try {
        // The broken statement must be reported and not quietly run again on a new link.
        shop.db().query(QStringLiteral("select * from Huopin"));
        QFAIL("read on a cut link");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("连接已断开")), qPrintable(e.text()));
        QVERIFY(e.text().contains(shop.ctx.settings.server.server));
    }
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from Huopin")).toLongLong(), 1);
}

// The server rolled the transaction back; the rest of it must not go on in a new one.
void tst_server::lostLinkInsideTransactionStoresNothing()
{
    TestShop shop;
    {
        Transaction tx(shop.db());
        shop.db().exec(QStringLiteral("insert into danwei (danwei) values ('件')"));
        cutLinks(shop);
        QVERIFY_THROWS_EXCEPTION(DbError, shop.db().exec(QStringLiteral("insert into danwei (danwei) values ('条')")));
        // The transaction still counts as open after the loss. Were it forgotten, the next insert
        // would reconnect and be stored on its own, without the 件 that went before it.
        QVERIFY(shop.db().inTransaction());
        QVERIFY_THROWS_EXCEPTION(DbError, shop.db().exec(QStringLiteral("insert into danwei (danwei) values ('套')")));
        // A commit that returned normally would tell the caller that the rows were stored.
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
    }
    // The end of the block destroyed the Transaction, which frees the Database to connect again
    // for the count.
    QVERIFY(!shop.db().inTransaction());
    QCOMPARE(shop.scalar(QStringLiteral("select count(*) from danwei")).toLongLong(), 0);
}

void tst_server::setupRefusesDatabaseWithOurTables()
{
    TestShop shop;
    QTemporaryDir other;
    try {
        CreateServerInstallation(other.path(), shop.ctx.settings.server, shop.ctx.settings.databasePassword,
                                 QStringLiteral("boss"), QStringLiteral("pw"), false);
        QFAIL("made twice");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("已有本系统的数据表")), qPrintable(e.text()));
    }
    QVERIFY(!QFileInfo::exists(QDir(other.path()).filePath(Settings::fileName())));
    // The refused setup asked for an operator boss, who must not have been added to the existing
    // shop.
    QCOMPARE(OperatorNames(shop.db()), QStringList{"admin"});
}

void tst_server::addAdministratorOnServer()
{
    TestShop shop;
    // The name is trimmed before it is stored, and the trimmed form is returned.
    QCOMPARE(AddAdministrator(shop.folder(), QStringLiteral(" boss "), QStringLiteral("pw2")), QStringLiteral("boss"));
    QCOMPARE(OperatorNames(shop.db()), (QStringList{"admin", "boss"}));
    // BOSS counts as the existing boss, because operator names are compared without letter case.
    QVERIFY_THROWS_EXCEPTION(SetupRefusal, RefuseExistingOperator(shop.folder(), QStringLiteral("BOSS")));
}

// The .moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(tst_server)
#include "tst_server.moc"
