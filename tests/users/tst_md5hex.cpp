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

void tst_md5hex::chineseFollowsTheCodeRule()
{
    QCOMPARE(Md5Hex(QStringLiteral("中")), QStringLiteral("6cba308f8d5f2b49971dbb43879a078c"));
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
