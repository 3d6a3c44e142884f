#include "Widgets.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

// The fonts a label asks for, where the Windows faces of the captions do not exist.
class tst_widgets : public QObject {
    Q_OBJECT
private slots:
    void labelAsksForTheFallbacks_data();
    void labelAsksForTheFallbacks();
};

void tst_widgets::labelAsksForTheFallbacks_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("隶书") << "隶书" << "AR PL UKai CN";
    QTest::newRow("华文行楷") << "华文行楷" << "AR PL UKai CN";
    QTest::newRow("方正舒体") << "方正舒体" << "AR PL UKai CN";
    QTest::newRow("宋体") << "宋体" << "AR PL UMing CN";
    QTest::newRow("another face: none") << "华文彩云" << "";
}

void tst_widgets::labelAsksForTheFallbacks()
{
    QFETCH(QString, family);
    QFETCH(QString, fallback);
    QWidget parent;
    const QString system = parent.font().family();
    const QLabel* label = NamedLabel(&parent, "title", "用户登陆", family, 24);
    QStringList expected{family};
    if (!fallback.isEmpty())
        expected << fallback;
    expected << system;
    QCOMPARE(label->font().families(), expected);
    QCOMPARE(label->font().pointSizeF(), 24.0);

    if (fallback.isEmpty() || QFontDatabase::families().contains(family))
        return;
    if (!QFontDatabase::families().contains(fallback))
        QSKIP("the Debian face is not installed (scripts/install-deps.sh installs it)");
    QCOMPARE(QFontInfo(label->font()).family(), fallback);
}

QTEST_MAIN(tst_widgets)
#include "tst_widgets.moc"
