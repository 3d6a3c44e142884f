/*
 * Checks the functions that turn numbers into text and text into numbers, and the one that trims
 * blanks, with tables of inputs and expected results. The reading side has two manners that the
 * rows keep apart: LeadingNumber takes what it can from the front and gives 0 when there is
 * nothing, while IsNumberText and NumberTextValue accept a text as a whole or not at all.
 * wholeNumber ties them together, since an accepted text must have the value LeadingNumber reads.
 * No state is shared between the tests.
 */
#include "NumberFormat.h"
#include "Text.h"

#include <QTest>
#include <cmath>
#include <limits>

class tst_numberformat : public QObject {
    Q_OBJECT
private slots:
    void numberText_data();
    void numberText();
    void leadingNumber_data();
    void leadingNumber();
    void wholeNumber_data();
    void wholeNumber();
    void trimBlanks_data();
    void trimBlanks();
};

void tst_numberformat::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero must not show.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("whole") << 15.0 << "15";
    QTest::newRow("fraction") << 12.5 << "12.5";
    // In binary this product is slightly more than 0.3. Rounding to 15 significant digits hides
    // the difference.
    QTest::newRow("three tenths") << 3 * 0.1 << "0.3";
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.3";
    QTest::newRow("negative") << -2.75 << "-2.75";
    QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
    QTest::newRow("1e15") << 1e15 << "1E+15";
    // The value is below 1e15 but rounds up to it at 15 digits, so the choice of the exponent form
    // has to follow the rounded value.
    QTest::newRow("rounds up to 1e15") << 999999999999999.9 << "1E+15";
    QTest::newRow("big with digits") << 1.5e20 << "1.5E+20";
    QTest::newRow("rounded to 15 digits") << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("one ten-thousandth") << 0.0001 << "0.0001";
    // The plain form ends at 0.0001. Below it the exponent form takes over, with at least two
    // digits in the exponent.
    QTest::newRow("1e-5") << 0.00001 << "1E-05";
    QTest::newRow("small with digits") << -0.000025 << "-2.5E-05";
    QTest::newRow("large exponent") << 1e100 << "1E+100";
    QTest::newRow("stock value") << 15.0 * 20.0 << "300";
}

void tst_numberformat::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(NumberText(value, QStringLiteral(".")), text);
}

void tst_numberformat::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("blanks") << "   " << 0.0;
    QTest::newRow("word") << "abc" << 0.0;
    QTest::newRow("whole") << "5" << 5.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("two points") << "1.2.3" << 1.2;
    QTest::newRow("sign") << "-3" << -3.0;
    QTest::newRow("plus") << "+3" << 3.0;
    // Blanks are passed over even between digits, so this reads as 12; IsNumberText refuses the
    // similar "1 2".
    QTest::newRow("blanks skipped") << " 1 2 " << 12.0;
    QTest::newRow("stops at letter") << "12abc" << 12.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    // "D" marks an exponent as "E" does: 2 times 10 to the power 2 is 200.
    QTest::newRow("D exponent") << "2D2" << 200.0;
    QTest::newRow("negative exponent") << "5E-1" << 0.5;
    // An exponent without digits is dropped and the number before it stands.
    QTest::newRow("exponent without digits") << "7e" << 7.0;
    QTest::newRow("exponent sign only") << "7e+" << 7.0;
    QTest::newRow("comma is not a point") << "1,5" << 1.0;
    // The full-width digit is no digit here, so reading stops at once and the "2" after it is not
    // reached.
    QTest::newRow("full-width digit") << "１2" << 0.0;
}

void tst_numberformat::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(LeadingNumber(text), value);
}

void tst_numberformat::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");
    QTest::newRow("number") << "12.5" << true;
    QTest::newRow("trimmed") << " 3 " << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("D exponent, signs") << " -1.5D+2" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("lone point") << "." << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("trailing letter") << "5kg" << false;
    QTest::newRow("inner blank") << "1 2" << false;
    // Well formed, but beyond the largest double, about 1.8e308.
    QTest::newRow("overflow") << "1e999" << false;
}

void tst_numberformat::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, whole);
    // "1.2.3" shows the difference: LeadingNumber gives 1.2 for it, but here it must be false and
    // NumberTextValue must hold nothing.
    QCOMPARE(IsNumberText(text), whole);
    // A text taken whole reads as the boxes read it.
    QCOMPARE(NumberTextValue(text), whole ? std::optional<double>(LeadingNumber(text)) : std::nullopt);
}

void tst_numberformat::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("spaces both sides") << "  a b  " << "a b";
    QTest::newRow("only spaces") << "   " << "";
    // Just the ordinary space is trimmed. QString::trimmed would also take the tab, newline and
    // wide spaces that these rows keep.
    QTest::newRow("tab kept") << "\tpw\t" << "\tpw\t";
    QTest::newRow("full-width space kept") << "pw\u3000" << "pw\u3000";
    QTest::newRow("no-break space kept") << "\u00a0pw " << "\u00a0pw";
    QTest::newRow("newline kept") << " pw\n" << "pw\n";
}

void tst_numberformat::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimBlanks(text), trimmed);
}

QTEST_GUILESS_MAIN(tst_numberformat)
#include "tst_numberformat.moc"
