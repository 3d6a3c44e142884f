#include "Md5Hex.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

class tst_md5hex : public QObject {
    Q_OBJECT
private slots:
    void asciiEqualsStandardMd5_data();
    void asciiEqualsStandardMd5();
    void codePage936Codes_data();
    void codePage936Codes();
    void codeRuleVectors_data();
    void codeRuleVectors();
    void chineseFollowsTheCodeRule();
    void alwaysLowercaseHex_data();
    void alwaysLowercaseHex();
    void blanksArePartOfTheDigest();
};

void tst_md5hex::asciiEqualsStandardMd5_data()
{
    QTest::addColumn<QString>("text");
    for (int length : {0, 1, 55, 56, 63, 64, 119, 120}) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + (i * 7) % 26);
        QTest::addRow("length %d", length) << text;
    }
    QTest::newRow("digits and symbols") << "P@ss w0rd!~";
}

void tst_md5hex::asciiEqualsStandardMd5()
{
    QFETCH(QString, text);
    const QByteArray standard = QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex();
    QCOMPARE(Md5Hex(text), QString::fromLatin1(standard));
}

void tst_md5hex::codePage936Codes_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("code");
    QTest::newRow("ascii") << "A" << 65;
    QTest::newRow("中 (D6D0)") << "中" << -10544;
    QTest::newRow("euro sign is one byte 0x80") << "€" << 0x80;
    QTest::newRow("full-width A (A3C1)") << "Ａ" << int(qint16(0xA3C1));
    QTest::newRow("missing from the code page") << "😀" << 63; // each surrogate half alone
    QTest::newRow("Korean syllable") << "한" << 63;
}

void tst_md5hex::codePage936Codes()
{
    QFETCH(QString, character);
    QFETCH(int, code);
    for (QChar c : character)
        QCOMPARE(CodePage936Code(c), code);
}

// Digests made once by a separate Python implementation of the rule (GBK codes from
// Python's gbk codec, plus the euro sign as the single byte 0x80 that Windows code page 936
// has and that codec lacks; its own MD5 rounds over the word array, checked against hashlib
// on ASCII texts). A two-byte character spills into the higher byte places of its word, so
// each place of a word is covered, beside ASCII and beside the padding marker.
void tst_md5hex::codeRuleVectors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("place 0 alone") << "中" << "6cba308f8d5f2b49971dbb43879a078c";
    QTest::newRow("place 0, ASCII after") << "密a" << "63e0590f9f5e34879e8238e037e4daaa";
    QTest::newRow("place 1") << "a中" << "5ccba97b33a7b638a06b421636e21954";
    QTest::newRow("place 1, ASCII after") << "a中bc" << "6a48a7a20fcaff90519520b7388f6ab3";
    QTest::newRow("place 2, marker at 3") << "ab中" << "6926fb63d8055adf0845246dbe4469a7";
    QTest::newRow("place 2, ASCII after") << "ab中c" << "0d529ae865bf113e4e8d4e6c01e215be";
    QTest::newRow("place 3") << "abc中" << "34a3d53acf9543d17b55ca74c71df56d";
    QTest::newRow("every place") << "中文密码" << "45fc03327c4049406fe4f9990cd0f39d";
    QTest::newRow("second word") << "管理员pw" << "400eb00126dc418e07fcaae8efd13eff";
    QTest::newRow("mixed over two words") << "pass中9文Z码" << "91c4dac5dfece420c6221d23b8aac2e0";
    QTest::newRow("one-byte euro beside") << "Ab中€" << "293bc862d6b8b00ad6bca8086663a508";
    QTest::newRow("place 2 of the last word, one block") << QString(54, u'x') + u'中'
                                                        << "c1273c2908987e0f0b18bd3b41836cbe";
    QTest::newRow("place 3 of the last word, two blocks") << QString(55, u'x') + u'中'
                                                         << "502c172fb7fc3882eb2997e99c2f07d8";
}

void tst_md5hex::codeRuleVectors()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(Md5Hex(text), digest);
}

void tst_md5hex::chineseFollowsTheCodeRule()
{
    // Neither MD5 over the UTF-8 bytes nor over the GBK bytes.
    const QString text = QStringLiteral("密码123");
    QVERIFY(Md5Hex(text) != QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
    QVERIFY(Md5Hex(QStringLiteral("中")) != QStringLiteral("5301da37e5ffca1823a5cef67488d4bf"));
    // A lone unmappable character counts as "?".
    QCOMPARE(Md5Hex(QStringLiteral("한")), Md5Hex(QStringLiteral("?")));
}

void tst_md5hex::alwaysLowercaseHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("chinese") << "管理员密码";
    QTest::newRow("mixed") << "Ab中€😀";
}

void tst_md5hex::alwaysLowercaseHex()
{
    QFETCH(QString, text);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(Md5Hex(text)).hasMatch());
}

void tst_md5hex::blanksArePartOfTheDigest()
{
    QVERIFY(Md5Hex(QStringLiteral(" pw ")) != Md5Hex(QStringLiteral("pw")));
}

QTEST_GUILESS_MAIN(tst_md5hex)
#include "tst_md5hex.moc"
