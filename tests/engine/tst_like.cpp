/*
 * Runs "text like pattern" through a test shop's database and compares the result with the 1 or 0
 * a table row expects, then checks the goods search with the same kinds of text. Each _data
 * function fills a table, and the test function of the same name runs once per row of it. The like
 * tests share the shop made in initTestCase and do nothing but select from it, while goodsSearch
 * makes its own because it adds goods. On a server some rows behave differently: NUL must be
 * refused, the final sigma row is expected to fail, and the tests for invalid bytes and the
 * pattern cache are skipped.
 */
#include "DbError.h"
#include "GoodsQueries.h"
#include "TestShop.h"

#include <QTest>
#include <memory>

// Our like() as the statements use it ("text like pattern"), and the goods search over it.
class tst_like : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void matches_data();
    void matches();
    void invalidUtf8_data();
    void invalidUtf8();
    void nullGivesNull();
    void patternChangingFromRowToRow();
    void goodsSearch_data();
    void goodsSearch();

private:
    // Empty until initTestCase fills it, which QTest runs before the first test. No test writes to
    // this shop, so the order of the tests does not matter.
    std::unique_ptr<TestShop> shop_;
};

namespace {

QString withNul(const char* before, const char* after)
{
    // fromUtf8 on a plain char pointer stops at the first NUL, so the NUL has to be joined on as a
    // QChar. withNul("a", "b") is three characters long.
    return QString::fromUtf8(before) + QChar(u'\0') + QString::fromUtf8(after);
}

// Over "%a" pieces the engine's LIKE backtracks for about a minute on 40 × "a".
QString hostilePattern()
{
    // The result is "%a" twelve times and then "b". Forty times "a" has enough letters for the
    // pieces but no "b" at the end, so it must fail; with a "b" appended it matches.
    QString p;
    for (int i = 0; i < 12; ++i)
        p += QStringLiteral("%a");
    return p + u'b';
}

} // namespace

void tst_like::initTestCase()
{
    shop_ = std::make_unique<TestShop>();
}

void tst_like::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    // The first rows cover how a pattern is cut at "%": a piece before the first one is tied to
    // the start, a piece after the last one to the end, and those between are looked for in order.
    QTest::newRow("same text") << "abc" << "abc" << true;
    QTest::newRow("the whole text, not a prefix") << "abcd" << "abc" << false;
    QTest::newRow("empty matches empty") << "" << "" << true;
    QTest::newRow("empty pattern, some text") << "a" << "" << false;
    QTest::newRow("% alone, empty text") << "" << "%" << true;
    QTest::newRow("anchored at the start") << "abc" << "ab%" << true;
    QTest::newRow("not at the start") << "cab" << "ab%" << false;
    QTest::newRow("anchored at the end") << "abc" << "%bc" << true;
    QTest::newRow("not at the end") << "bca" << "%bc" << false;
    QTest::newRow("anywhere") << "xabcx" << "%abc%" << true;
    QTest::newRow("pieces in order") << "xaxbx" << "%a%b%" << true;
    QTest::newRow("pieces out of order") << "xaxbx" << "%b%a%" << false;
    // The start piece "ab" and the end piece "bc" need four characters together. "abc" has three,
    // so its "b" would have to serve twice.
    QTest::newRow("ends may not overlap") << "abc" << "ab%bc" << false;
    QTest::newRow("ends apart") << "abxbc" << "ab%bc" << true;
    // The end piece takes the only "b", which leaves just "a" for the middle piece "b" to be found
    // in.
    QTest::newRow("a middle piece may not use the end") << "ab" << "%b%b" << false;
    QTest::newRow("doubled %") << "ab" << "a%%b" << true;
    QTest::newRow("_ is one character") << "abc" << "a_c" << true;
    QTest::newRow("_ is not none") << "ac" << "a_c" << false;
    QTest::newRow("_ is not two") << "abbc" << "a_c" << false;
    QTest::newRow("_ on a CJK character") << "T恤" << "T_" << true;
    // 恤 is three bytes in UTF-8 but one character, so two "_" ask for more than there is.
    QTest::newRow("_ is not a byte of one") << "恤" << "__" << false;
    QTest::newRow("_ in a middle piece") << "纯棉T恤衫" << "%棉_恤%" << true;
    QTest::newRow("_ on a CJK character, middle") << "纯棉恤衫" << "%棉_衫%" << true;
    QTest::newRow("_ last in a middle piece") << "纯棉恤" << "%棉_%" << true;
    QTest::newRow("_ last, nothing left") << "纯棉" << "%棉_%" << false;
    QTest::newRow("_ first in a middle piece") << "恤衫" << "%_衫%" << true;
    // 😀 is four bytes in UTF-8 and two QChars in a QString. Counting either of those for "_" would
    // fail this row and could let the next one match.
    QTest::newRow("_ on a four-byte character") << "a😀b" << "a_b" << true;
    QTest::newRow("_ is not half of a four-byte character") << "😀" << "__" << false;
    QTest::newRow("% and _ are the only wildcards") << "a*b" << "a?b" << false;
    // Read as a C string, the text would end after "a" and match. The next row is the same case
    // with the sides exchanged.
    QTest::newRow("NUL in the text counts") << withNul("a", "b") << "a" << false;
    QTest::newRow("NUL in the pattern counts") << "a" << withNul("a", "b") << false;
    // Cut at its NUL, this pattern would be a lone "%" and match anything.
    QTest::newRow("NUL alone finds no plain text") << "abc" << withNul("%", "%") << false;
    QTest::newRow("NUL finds itself") << withNul("a", "b") << withNul("%", "%") << true;
    QTest::newRow("ASCII case") << "Tom's Shirt" << "%tom'S s%" << true;
    QTest::newRow("accented capital") << "Élan 外套" << "élan%" << true;
    QTest::newRow("accented small") << "élan" << "ÉLAN" << true;
    QTest::newRow("full-width letters") << "Ｔ恤" << "ｔ%" << true;
    QTest::newRow("full-width is not ASCII") << "T恤" << "ｔ%" << false;
    // Σ, σ and the final ς all fold to σ, so the sides meet although their last letters differ.
    QTest::newRow("Greek final sigma") << "ΟΔΟΣ" << "οδος" << true;
    QTest::newRow("Cyrillic") << "Джинсы" << "%ДЖИН%" << true;
    // The Kelvin sign is three bytes in UTF-8 and "k" is one, so folding can change the length of
    // a text in bytes.
    QTest::newRow("Kelvin sign folds to k") << QStringLiteral("5 \u212A") << "%k" << true;
    QTest::newRow("_ with folding") << "Ｔ恤" << "ｔ_" << true;

    // 100,006 characters in all. For "%衫n%" just the last 衫 is followed by an "N", so the search
    // has to pass 99,999 places where the first character fits and the second does not.
    const QString longText = QString(100000, u'衫') + QStringLiteral("Needle");
    QTest::newRow("100,000 characters, end") << longText << "%needle" << true;
    QTest::newRow("100,000 characters, middle") << longText << "%衫n%" << true;
    QTest::newRow("100,000 characters, absent") << longText << "%needles%" << false;
    // mid(1) drops the first 衫, so "%" has to stand for exactly that one character. The next row
    // adds an "x" that the text lacks.
    QTest::newRow("100,000-character pattern") << longText << u'%' + longText.mid(1) << true;
    QTest::newRow("100,000-character pattern, one off") << longText << u'%' + longText.mid(1) + u'x' << false;
    // The piece stays 150 places long, with "_" at index 70 standing for one of the letters. It
    // fits the run of 150 "a" between the "xx" marks.
    QString longPiece = QString(150, u'a');
    longPiece[70] = u'_';
    QTest::newRow("a piece over 64 places with _") << QStringLiteral("xx") + QString(150, u'a') + QStringLiteral("xx")
                                                << u'%' + longPiece + u'%' << true;
    // With 149 letters, any 150 places in a row have an "x" at one of their ends, and "_" at index
    // 70 is too far inside to take it.
    QTest::newRow("a piece over 64 places, too long")
        << QStringLiteral("xx") + QString(149, u'a') + QStringLiteral("xx") << u'%' + longPiece + u'%' << false;

    // The same two cases with three-byte characters, where places counted in characters and in
    // bytes differ: the piece has 150 characters but 448 bytes.
    QString longCjkPiece = QString(150, u'衫');
    longCjkPiece[70] = u'_';
    QTest::newRow("a CJK piece over 64 places with _") << u'x' + QString(150, u'衫') + u'x' << u'%' + longCjkPiece + u'%'
                                                      << true;
    QTest::newRow("a CJK piece over 64 places, too long") << u'x' + QString(149, u'衫') + u'x'
                                                         << u'%' + longCjkPiece + u'%' << false;

    QTest::newRow("hostile pattern") << QString(40, u'a') << hostilePattern() << false;
    QTest::newRow("hostile pattern, matching") << QString(40, u'a') + u'b' << hostilePattern() << true;
    QTest::newRow("hostile pattern, long text") << QString(100000, u'a') << hostilePattern() << false;
}

void tst_like::matches()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    if (TestShop::onServer() && (text.contains(QChar(u'\0')) || pattern.contains(QChar(u'\0')))) {
        // The server's text cannot hold NUL: refused with a message before anything is sent.
        QVERIFY_THROWS_EXCEPTION(DbError, shop_->db().query(QStringLiteral("select ? like ?"), {text, pattern}));
        return;
    }
    // The server lowers both sides where we fold: a final sigma lowers to itself, not to
    // the sigma its capital lowers to. A rare ending in a goods list; left as it is.
    if (TestShop::onServer())
        QEXPECT_FAIL("Greek final sigma", "the server lowers case, it does not fold it", Continue);
    // The expected failure set above is tied to its row's tag, so the other rows are compared as
    // usual. Should the server ever match that row, QTest reports an unexpected pass, which counts
    // as a failure.
    const QVariant result = shop_->db().query(QStringLiteral("select ? like ?"), {text, pattern}).value(0, 0);
    QCOMPARE(result.toLongLong(), expected ? 1 : 0);
}

// Bytes that are no UTF-8 (a value in the file can hold them) each stand for themselves: no
// wildcard, no other character, one "_" each, wherever the piece stands.
void tst_like::invalidUtf8_data()
{
    // QByteArray columns, because a QString could not carry these bytes unchanged.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("expected");
    // The lowest bits of these three bytes spell 0x25, the code of "%", which valid UTF-8 writes
    // as a single byte. A lenient decoder would take them for a wildcard.
    const QByteArray overlongPercent = "\xE0\x80\xA5";
    QTest::newRow("overlong % is no wildcard") << QByteArray("abc") << overlongPercent << false;
    QTest::newRow("overlong % finds itself") << overlongPercent << overlongPercent << true;
    // E0 81 81 spells 0x41, "A", in the same overlong way; folded, it would then equal "a".
    QTest::newRow("overlong A is not a") << QByteArray("\xE0\x81\x81") << QByteArray("a") << false;
    // F4 90 80 80 works out at 0x110000, one past the last code point. The size 3 is given because
    // the pattern holds a NUL at which the constructor would otherwise stop.
    QTest::newRow("above U+10FFFF is not NUL") << QByteArray("\xF4\x90\x80\x80") << QByteArray("%\0%", 3) << false;
    QTest::newRow("above U+10FFFF finds itself") << QByteArray("\xF4\x90\x80\x80") << QByteArray("\xF4\x90\x80\x80")
                                                 << true;
    // ED A0 80 would decode to 0xD800, a surrogate, which UTF-8 does not allow; so it counts as
    // three single bytes.
    QTest::newRow("surrogate, one _ a byte") << QByteArray("\xED\xA0\x80") << QByteArray("___") << true;
    QTest::newRow("cut-off character, one _ a byte") << QByteArray("\xE4\xB8") << QByteArray("__") << true;
    QTest::newRow("cut-off character is not one") << QByteArray("\xE4\xB8") << QByteArray("_") << false;
    // The literal is split because "a" and "b" are hex digits and would otherwise be read as part
    // of the \x escape.
    QTest::newRow("lead byte before ASCII") << QByteArray("\xE4" "ab") << QByteArray("_ab") << true;
    QTest::newRow("two bytes of three before ASCII") << QByteArray("\xE4\xB8" "a") << QByteArray("__a") << true;
    QTest::newRow("three bytes of four before ASCII") << QByteArray("\xF1\x80\x80" "a") << QByteArray("___a") << true;
    QTest::newRow("stray continuation byte first") << QByteArray("\x80" "a") << QByteArray("_a") << true;
    QTest::newRow("stray byte finds itself") << QByteArray("a\xFF" "b") << QByteArray("%\xFF%") << true;
    QTest::newRow("stray byte is not another") << QByteArray("a\xFE" "b") << QByteArray("%\xFF%") << false;
    // C3 BF is the valid character U+00FF, while FF alone is a stray byte. They share a number,
    // not a meaning.
    QTest::newRow("stray byte is not the character of its value") << QByteArray("\xC3\xBF") << QByteArray("\xFF")
                                                                   << false;
    QTest::newRow("character after a stray byte") << QByteArray("\xFF\xE4\xB8\xAD") << QByteArray("_中") << true;
    QTest::newRow("with folding") << QByteArray("\xC3\x89\xFF") << QByteArray("é_") << true;
    // Five bytes: "x", three stray ones and "y". The rows below put the same piece at every
    // position a pattern can give it, as each may be matched by a different path.
    const QByteArray text = "x" + overlongPercent + "y";
    QTest::newRow("whole, three _") << text << QByteArray("x___y") << true;
    QTest::newRow("whole, one _") << text << QByteArray("x_y") << false;
    QTest::newRow("at the start, three _") << text << QByteArray("x___y%") << true;
    QTest::newRow("at the start, one _") << text << QByteArray("x_y%") << false;
    QTest::newRow("at the end, three _") << text << QByteArray("%x___y") << true;
    QTest::newRow("at the end, one _") << text << QByteArray("%x_y") << false;
    QTest::newRow("in the middle, three _") << text << QByteArray("%x___y%") << true;
    QTest::newRow("in the middle, one _") << text << QByteArray("%x_y%") << false;
}

void tst_like::invalidUtf8()
{
    if (TestShop::onServer())
        QSKIP("a server's text is valid UTF-8 or refused; only a data file holds such bytes");
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pattern);
    QFETCH(bool, expected);
    // Bound text would be made valid UTF-8 on its way in; a cast blob keeps its bytes.
    const QString sql = QStringLiteral("select cast(x'%1' as text) like cast(x'%2' as text)")
                            .arg(QString::fromLatin1(text.toHex()), QString::fromLatin1(pattern.toHex()));
    // The statement itself holds nothing but ASCII, as the bytes go in as hex: the cut-off
    // character against two "_" becomes x'e4b8' and x'5f5f'.
    QCOMPARE(shop_->db().query(sql).value(0, 0).toLongLong(), expected ? 1 : 0);
}

void tst_like::nullGivesNull()
{
    // The data file's like() may also be called as a function; the server has the operator only.
    const ResultSet r = shop_->db().query(TestShop::onServer() ? QStringLiteral("select null like 'a', 'a' like null")
                                                               : QStringLiteral("select null like 'a', 'a' like null, like(null, null)"));
    // Looping over the fields serves both forms of the statement, with two columns or three. A
    // null must not come back as 0, which would mean "no match".
    for (int i = 0; i < r.fieldCount(); ++i)
        QVERIFY2(r.value(0, i).isNull(), qPrintable(r.fieldName(i)));
}

// The compiled pattern is kept only while the pattern stays the same.
void tst_like::patternChangingFromRowToRow()
{
    if (TestShop::onServer())
        QSKIP("the data file's compiled-pattern cache");
    // The rows give 1, 0, 1 and null, and group_concat leaves nulls out. A pattern kept from the
    // row before would turn the second value into 1, or add a fourth value for the null pattern.
    const ResultSet r = shop_->db().query(QStringLiteral(
        "select group_concat(t like p) from (select 'abc' as t, '%b%' as p union all select 'abc', 'x%' "
        "union all select 'xyz', 'x%' union all select 'xyz', null)"));
    QCOMPARE(r.value(0, 0).toString(), QStringLiteral("1,0,1"));
}

void tst_like::goodsSearch_data()
{
    // The search text goes in without "%", yet "ｔ" has to find "Ｔ恤", so any part of the name
    // counts. "_" keeps its meaning as a wildcard.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("full-width t") << "ｔ" << QStringList{"Ｔ恤"};
    QTest::newRow("accent") << "élan" << QStringList{"Élan 外套"};
    QTest::newRow("_ on a CJK character") << "_恤" << QStringList{"Ｔ恤"};
    QTest::newRow("NUL") << QString(QChar(u'\0')) << QStringList{};
}

void tst_like::goodsSearch()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // Made anew for each data row, since A1 to A3 are added every time and the names found are
    // compared as a whole list.
    TestShop shop;
    shop.addGoods("A1", 1, 10, QStringLiteral("Ｔ恤"));
    shop.addGoods("A2", 1, 10, QStringLiteral("Élan 外套"));
    shop.addGoods("A3", 1, 10, QStringLiteral("衬衫"));
    if (TestShop::onServer() && text.contains(QChar(u'\0'))) {
        QVERIFY_THROWS_EXCEPTION(DbError, SearchGoods(shop.db(), QStringLiteral("hName"), text).read());
        return;
    }
    const ResultSet goods = SearchGoods(shop.db(), QStringLiteral("hName"), text);
    QStringList names;
    for (int r = 0; r < goods.recordCount(); ++r)
        names << goods.value(r, QStringLiteral("货品名称")).toString();
    // No row expects more than one name, so the order of the records plays no part.
    QCOMPARE(names, found);
}

QTEST_GUILESS_MAIN(tst_like)
#include "tst_like.moc"
