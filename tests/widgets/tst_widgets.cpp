/*
 * Checks which font families the program's controls ask for: the caption's own face first, then a
 * substitute for systems without it, then the system's family. One test builds labels directly
 * through NamedLabel; the other opens real windows on a test shop and looks up single controls by
 * object name. Both read the family list from the font, and the label test also checks which face
 * is really used if the fonts are installed.
 */
#include "TestShop.h"
#include "Widgets.h"
#include "frmjhjl.h"
#include "frmxsjl.h"
#include "frmxtbb.h"
#include "frmzuozhe.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QTest>
#include <memory>

// The fonts a label asks for, where the Windows faces of the captions do not exist.
class tst_widgets : public QObject {
    Q_OBJECT
private slots:
    void labelAsksForTheFallbacks_data();
    void labelAsksForTheFallbacks();
    void titleFacesOutsideLabels_data();
    void titleFacesOutsideLabels();
};

void tst_widgets::labelAsksForTheFallbacks_data()
{
    // An empty fallback means that the face has no substitute.
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("隶书") << "隶书" << "AR PL UKai CN";
    QTest::newRow("华文行楷") << "华文行楷" << "AR PL UKai CN";
    QTest::newRow("方正舒体") << "方正舒体" << "AR PL UKai CN";
    QTest::newRow("宋体") << "宋体" << "AR PL UMing CN";
    QTest::newRow("华文彩云") << "华文彩云" << "WenQuanYi Micro Hei";
    // A face without a substitute, so the expected list has two entries, the face and the system's
    // family.
    QTest::newRow("another face: none") << "Kestrova Display" << "";
}

void tst_widgets::labelAsksForTheFallbacks()
{
    QFETCH(QString, family);
    QFETCH(QString, fallback);
    QWidget parent;
    const QString system = parent.font().family();
    const QLabel* label = NamedLabel(&parent, "title", "用户登陆", family, 24);
    // For 宋体 this builds 宋体, AR PL UMing CN and the system's family, in that order. The order
    // matters because Qt takes the first family it can find.
    QStringList expected{family};
    if (!fallback.isEmpty())
        expected << fallback;
    expected << system;
    QCOMPARE(label->font().families(), expected);
    QCOMPARE(label->font().pointSizeF(), 24.0);

    // With no substitute, or with the caption's face itself installed, the substitute would not be
    // drawn, and the list checked above is all there is to test.
    if (fallback.isEmpty() || QFontDatabase::families().contains(family))
        return;
    if (!QFontDatabase::families().contains(fallback))
        QSKIP("the Debian face is not installed (scripts/install-deps.sh installs it)");
    // QFontInfo tells the face actually chosen, while font() only repeats what was asked for.
    QCOMPARE(QFontInfo(label->font()).family(), fallback);
}

void tst_widgets::titleFacesOutsideLabels_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("family");
    QTest::newRow("sales records search") << "frmxsjl" << "cmdsou" << "华文行楷";
    QTest::newRow("sales records range search") << "frmxsjl" << "cmdsou2" << "华文行楷";
    QTest::newRow("purchase records search") << "frmjhjl" << "cmdsou" << "华文行楷";
    QTest::newRow("author's home page link") << "frmzuozhe" << "Label1" << "宋体";
    QTest::newRow("version") << "frmxtbb" << "Label2" << "华文彩云";
}

// Buttons and links with a title face ask for the same fallbacks as the labels do.
void tst_widgets::titleFacesOutsideLabels()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, family);
    TestShop shop;
    // Declared after shop, so the window is destroyed before the context it was given.
    std::unique_ptr<QWidget> w;
    if (window == u"frmxsjl")
        w = std::make_unique<frmxsjl>(shop.ctx);
    else if (window == u"frmjhjl")
        w = std::make_unique<frmjhjl>(shop.ctx);
    else if (window == u"frmzuozhe")
        w = std::make_unique<frmzuozhe>(shop.ctx);
    else
        w = std::make_unique<frmxtbb>();
    // Searched as a plain QWidget, since the named controls are of different classes.
    const auto* shown = w->findChild<QWidget*>(control);
    QVERIFY(shown);
    const QStringList families = shown->font().families();
    // Only the face and its substitute are compared, because the expected list is built with an
    // empty system family. The count of three below confirms that one more family follows them.
    QCOMPARE(families.mid(0, 2), FontFamiliesFor(family, QString()).mid(0, 2));
    QVERIFY2(families.size() == 3, qPrintable(families.join(u',')));
}

// Supplies main(). The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(tst_widgets)
#include "tst_widgets.moc"
