/*
 * Fills result sets with values of many types and checks that they read back with the same value,
 * type and display text. A plain QVariantList serves as the model: columnKeepsValues makes every
 * change to the store and to the list, and compare then checks one against the other. The
 * remaining tests cover records built field by field, replacements that must be refused, and
 * copies that must not affect their source. The column's way of storing is never looked at, only
 * what comes out of it.
 */
#include "Failure.h"
#include "ResultSet.h"

#include <QTest>

// The typed column store: whatever goes in reads back as it went in, in every form a column
// can take, also after records are removed or rewritten.
class tst_resultset : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void columnKeepsValues_data();
    void columnKeepsValues();
    void recordsFillFieldByField();
    void replaceRecordRefusesOtherShapes();
    void copyIsIndependent();
};

namespace {

QVariantList texts(int count, int distinct, const QString& prefix = QStringLiteral("款式"))
{
    // distinct sets how many different texts there are: texts(50, 5) gives 款式0 to 款式4, ten times
    // each.
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out << QVariant(prefix + QString::number(i % distinct));
    return out;
}

// Texts long enough that some of them cross the store's 64 KiB blocks.
QVariantList longTexts()
{
    // The lengths run from 5,000 to 6,443 characters, 228,860 in all, so several blocks are
    // needed. The uneven lengths keep the texts from lining up with the block ends.
    QVariantList out;
    for (int i = 0; i < 40; ++i)
        out << QVariant(QString(5000 + i * 37, QChar(u'衬' + i % 3)));
    return out;
}

ResultSet oneField(const QVariantList& values)
{
    // With a single field, every append completes a record.
    ResultSet rs(QStringList{QStringLiteral("值")});
    for (const QVariant& v : values)
        rs.append(v);
    return rs;
}

void compare(const ResultSet& rs, const QVariantList& values)
{
    // Checked first, so that the loop cannot ask for records that are not there.
    QCOMPARE(rs.recordCount(), int(values.size()));
    for (int r = 0; r < values.size(); ++r) {
        const QVariant v = rs.value(r, 0);
        // QVariant calls an integer 2 and a real 2.0 equal, so the type needs a check of its own.
        // "integer among reals" depends on it.
        QCOMPARE(v.typeId(), values[r].typeId());
        QCOMPARE(v, values[r]);
        QCOMPARE(rs.text(r, 0), displayText(values[r]));
        // Flags, dates, bytes and nulls do not count as numbers, nor does a text.
        const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
        QCOMPARE(rs.isNumber(r, 0), number);
    }
}

} // namespace

void tst_resultset::initTestCase()
{
    // Fixes the default locale, so that texts formatted with it do not vary with the machine the
    // test runs on.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void tst_resultset::columnKeepsValues_data()
{
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QVariant>("replacement"); // written over the first record
    // A QVariant without a type, which compare expects back without one.
    const QVariant null;
    const QVariant day(QDate(2024, 2, 29));
    // The last value, 1099511627776, does not fit in 32 bits.
    QTest::newRow("integers") << QVariantList{qint64(1), qint64(-7), null, qint64(1) << 40} << QVariant(qint64(9));
    QTest::newRow("reals") << QVariantList{12.5, 0.1 * 3, null, 300.0} << QVariant(1e-5);
    QTest::newRow("flags") << QVariantList{true, false, null, true} << QVariant(false);
    QTest::newRow("dates") << QVariantList{day, null, QVariant(QDate(1999, 12, 31))} << QVariant(QDate(2025, 1, 1));
    QTest::newRow("repeated texts") << texts(50, 5) << QVariant(QStringLiteral("款式3"));
    QTest::newRow("repeated texts, a new one in") << texts(50, 5) << QVariant(QStringLiteral("新"));
    // Texts alike but for one byte, at every length the dictionary tells apart in its own way.
    QTest::newRow("texts alike") << QVariantList{"S", "M", "XL", "LX", "ABC", "AXC", "ABCD", "ABXD", "ABCDEFG", "ABCXEFG",
                                                 "ABCDEFGHIJKL", "ABCDEFXHIJKL", QString(20, 'a'), QString(19, 'a') + "b",
                                                 "S", "AXC", "ABXD"}
                                 << QVariant(QStringLiteral("M"));
    // An empty text must come back as a QString and a null without a type, so the store has to
    // tell the two apart.
    QTest::newRow("empty texts and nulls") << QVariantList{QString(), null, QStringLiteral("男装"), null}
                                           << QVariant(QString());
    // The last 200 records repeat earlier texts, and 100 texts come after the dictionary is full.
    // Both kinds have to read back.
    QTest::newRow("more texts than the dictionary holds")
        << texts(ResultColumn::dictionaryLimit + 300, ResultColumn::dictionaryLimit + 100) << QVariant(QStringLiteral("改"));
    // Exactly as many different texts as the dictionary takes, and then the replacement brings one
    // more.
    QTest::newRow("full dictionary, a new text in")
        << texts(ResultColumn::dictionaryLimit + 10, ResultColumn::dictionaryLimit) << QVariant(QStringLiteral("新"));
    // The replacement has 70,000 characters and so is longer than a whole block by itself.
    QTest::newRow("texts across blocks") << longTexts() << QVariant(QString(70000, u'长'));
    // The first values give no hint of the type, so the column has to settle on one later and keep
    // the nulls already stored.
    QTest::newRow("nulls, then numbers") << QVariantList{null, null, 2.5, null} << QVariant(1.0);
    QTest::newRow("nulls only") << QVariantList{null, null, null} << QVariant(QStringLiteral("第一个"));
    QTest::newRow("number in a text column") << QVariantList{QStringLiteral("a"), 1.5, null} << QVariant(qint64(3));
    QTest::newRow("integer among reals") << QVariantList{1.5, qint64(2), 2.5} << QVariant(4.5);
    QTest::newRow("text in a real column") << QVariantList{1.5, 2.5, 3.5} << QVariant(QStringLiteral("abc"));
    QTest::newRow("bytes") << QVariantList{QByteArray("\x01\x02"), null} << QVariant(QByteArray("x"));
    // An invalid QDate still has the type QDate and must not turn into a plain null.
    QTest::newRow("invalid date") << QVariantList{day, QVariant(QDate())} << day;
}

void tst_resultset::columnKeepsValues()
{
    QFETCH(QVariantList, values);
    QFETCH(QVariant, replacement);
    ResultSet rs = oneField(values);
    compare(rs, values);

    // Taken from the middle, so that there is a record before the gap, which must stay, and in
    // longer lists records after it that must move up.
    const int middle = int(values.size()) / 2;
    rs.removeRecord(middle);
    values.removeAt(middle);
    compare(rs, values);

    rs.replaceRecord(0, oneField({replacement}));
    values[0] = replacement;
    compare(rs, values);

    // Worked out after the removal. A list of two values has one record left by now, so this null
    // then overwrites the replacement just written.
    const int last = int(values.size()) - 1;
    rs.replaceRecord(last, oneField({QVariant()}));
    values[last] = QVariant();
    compare(rs, values);

    // The column must still take values after being shortened and rewritten.
    rs.append(values.first());
    values << values.first();
    compare(rs, values);
}

void tst_resultset::recordsFillFieldByField()
{
    ResultSet rs(QStringList{QStringLiteral("ID"), QStringLiteral("名称")});
    QVERIFY(rs.isEmpty());
    rs.appendInteger(1);
    QCOMPARE(rs.recordCount(), 0); // a record counts once its last field is in
    // The length is in bytes, not characters: 衬衫 is six bytes in UTF-8.
    rs.appendText("衬衫", qsizetype(qstrlen("衬衫")));
    rs.appendInteger(2);
    rs.appendNull();
    QCOMPARE(rs.recordCount(), 2);
    QCOMPARE(rs.value(0, QStringLiteral("名称")).toString(), QStringLiteral("衬衫"));
    QCOMPARE(rs.value(1, 0).toLongLong(), 2);
    QVERIFY(rs.value(1, 1).isNull());
    QCOMPARE(rs.text(1, QStringLiteral("名称")), QString());
}

void tst_resultset::replaceRecordRefusesOtherShapes()
{
    ResultSet rs = oneField({1.5, 2.5});
    // One record, as replaceRecord wants, but with a field too many. The two calls after it have
    // the right field and no record, or two.
    ResultSet twoFields(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    twoFields.append(1.0);
    twoFields.append(2.0);
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, rs.replaceRecord(0, twoFields));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, rs.replaceRecord(0, oneField({})));
    QVERIFY_THROWS_EXCEPTION(ProgrammingError, rs.replaceRecord(0, oneField({3.0, 4.0})));
    // A refused replacement must leave the set as it was.
    compare(rs, {1.5, 2.5});
}

void tst_resultset::copyIsIndependent()
{
    // 3,000 records with 2,000 different texts, so the last 1,000 repeat earlier ones.
    const QVariantList values = texts(3000, 2000);
    ResultSet original = oneField(values);
    ResultSet copy = original;
    copy.removeRecord(0);
    // Record 0 is gone already, so this writes over what was record 1 in the original.
    copy.replaceRecord(0, oneField({QStringLiteral("改")}));
    compare(original, values);
    QCOMPARE(copy.recordCount(), 2999);
    QCOMPARE(copy.value(0, 0).toString(), QStringLiteral("改"));
    // Assigning over a filled set must replace all its contents: 2,999 records with the first one
    // changed.
    original = copy;
    compare(original, [&] {
        QVariantList changed = values.mid(1);
        changed[0] = QStringLiteral("改");
        return changed;
    }());
}

QTEST_GUILESS_MAIN(tst_resultset)
#include "tst_resultset.moc"
