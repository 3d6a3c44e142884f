/*
 * Checks the parameter window, where the lists of brands, categories and units are kept, by
 * running the same tests on each of its three working pages. A PageCase holds the control names
 * and message texts of one page; the data tables pass a tab number, and Lists uses it to pick the
 * page, seed all three tables, open the window and turn to that tab. Tests then act through Lists
 * and compare the list on screen with the table behind it. The fourth tab has no PageCase and gets
 * its own test.
 */
#include "WindowDriver.h"
#include "frmcanshu.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

// One list's page: its controls and its own messages, punctuation included.
struct PageCase {
    // The number is both the tab's index in SSTab1 and the entry's place in Pages, since Lists
    // takes Pages[tab] and then turns to page.tab. The two have to agree.
    int tab;
    // Table and column share this name, which is why the statements in Lists use it for both.
    const char* table;
    const char* list;
    const char* box;
    const char* add;
    const char* del;
    const char* empty;
    const char* tooLong;
    // The pieces before and after the entry's text; around() joins them. ask has the same form.
    const char* duplicate[2];
    const char* noSelection;
    const char* ask[2];
};

// The pages differ in their punctuation, half-width on some and full-width on others, and in their
// wording. Texts are compared character by character, so they must not be made uniform here.
const PageCase Pages[] = {
    {0, "pinpai", "ListPinpai", "txtPinpai", "cmdAddPinpai", "cmdDelPinpai", "请输入货品品牌",
     "您输入的品牌名过长,请重新输入.", {"已经存在货品品牌[", "]"}, "请选择列表中的品牌",
     {"您确实要删除货品品牌[", "]吗?"}},
    {1, "leibie", "Listleibie", "txtleibie", "cmdaddleibie", "cmddelleibie", "请输入货品类别。",
     "您输入货品类别名称过长，请重新输入。", {"已经存在货品类别[", "]，请重新输入。"}, "请选中类别列表中的货品类别。",
     {"您确实要删除货品类别[", "]吗？"}},
    {2, "danwei", "listdanwei", "txtdanwei", "cmdadddanwei", "cmddeldanwei", "请输入货品单位",
     "您输入的货品单位名过长,请重新输入.", {"已经存在货品单位[", "]"}, "请选择列表中的单位",
     {"您确实要删除货品单位[", "]吗?"}},
};

QString around(const char* const (&pieces)[2], const QString& text)
{
    return QString::fromUtf8(pieces[0]) + text + QString::fromUtf8(pieces[1]);
}

QString emoji(int count)
{
    QString out;
    // Each of these emoji takes two UTF-16 units, so ten of them have a QString size of 20. The
    // length cases are built on this.
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("👕");
    return out;
}

// A shop whose three lists hold two entries each, inserted out of alphabetical order, and
// the parameter window over it.
struct Lists {
    WindowDriver<frmcanshu> d;
    // Refers into the static Pages array, which outlives every Lists.
    const PageCase& page;

    explicit Lists(int tab) : page(Pages[tab])
    {
        // Names of tables and columns cannot be bound, so arg() puts the same name in both places
        // of %1; the value itself is bound.
        for (const PageCase& p : Pages)
            for (const char* value : {"Zeta", "阿尔法"})
                d.shop.db().exec(QStringLiteral("insert into %1 (%1) values (?)").arg(p.table),
                                 {QString::fromUtf8(value)});
        d.open();
        // The page has to be in front before its controls are used, because a widget on a hidden
        // tab can be neither clicked nor given the focus by a user.
        d.get<QTabWidget>("SSTab1")->setCurrentIndex(page.tab);
    }

    QStringList shown()
    {
        QStringList out;
        auto* list = d.get<QListWidget>(page.list);
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QStringList stored()
    {
        QStringList out;
        // Ordering by ID gives the order of insertion, so a new entry is expected at the end.
        const ResultSet rs = d.shop.db().query(QStringLiteral("select %1 from %1 order by ID").arg(page.table));
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.value(r, 0).toString();
        return out;
    }
    void select(const QString& value)
    {
        auto* list = d.get<QListWidget>(page.list);
        const auto found = list->findItems(value, Qt::MatchExactly);
        // Guards first() below against an empty result.
        QVERIFY(!found.isEmpty());
        // setCurrentItem() selects the entry as well as making it current, and deleting depends on
        // the selection, as deleteWithoutSelection() shows.
        list->setCurrentItem(found.first());
    }
    // Key clicks cannot type Chinese; the text is put in as an input method would.
    void put(const QString& text)
    {
        d.get(page.box)->setFocus();
        d.box(page.box)->setText(text);
    }
    void typeAndAdd(const QString& text)
    {
        put(text);
        d.click(page.add);
    }
};

// Must follow the order in which Lists inserts, since it is compared with both the list and the
// table.
const QStringList Starting = {"Zeta", "阿尔法"};

} // namespace

class tst_frmcanshu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingState();
    void pages_data();
    void pages();
    void addStores_data();
    void addStores();
    void addRefused_data();
    void addRefused();
    void enterMovesToAdd_data();
    void enterMovesToAdd();
    void deleteWithoutSelection_data();
    void deleteWithoutSelection();
    void deleteAsks_data();
    void deleteAsks();
    void deleteLeavesGoods();
    void emptyPageDoesNothing();
    void closeButtons_data();
    void closeButtons();
    void failedWriteShownAndUsable();
};

void tst_frmcanshu::openingState()
{
    Lists l(0);
    auto* tabs = l.d.get<QTabWidget>("SSTab1");
    QCOMPARE(l.d.window().windowTitle(), QStringLiteral("管理货品类别"));
    QCOMPARE(l.d.window().minimumSize(), l.d.window().maximumSize());

    // Lists has already turned to a tab of its own choice, so the tab shown on opening can only be
    // read from a window that nobody has touched. It is the third, index 2.
    WindowDriver<frmcanshu> fresh;
    fresh.open();
    QCOMPARE(fresh.get<QTabWidget>("SSTab1")->currentIndex(), 2);
    const QStringList captions = {"货品品牌设定", "货品类别设定", "货品单位", "待添加..."};
    QCOMPARE(tabs->count(), captions.size());
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(tabs->tabText(i), captions[i]);
    QCOMPARE(l.d.shop.dialogs.shown.size(), 0);
}

void tst_frmcanshu::pages_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("brands") << 0;
    QTest::newRow("categories") << 1;
    QTest::newRow("units") << 2;
}

// Each list shows its table in the table's order, with an empty box and its three buttons.
void tst_frmcanshu::pages()
{
    QFETCH(int, tab);
    Lists l(tab);
    QCOMPARE(l.shown(), Starting);
    QCOMPARE(l.d.text(l.page.box), QString());
    QCOMPARE(l.d.get<QPushButton>(l.page.add)->text(), QStringLiteral("添加(&A)"));
    QCOMPARE(l.d.get<QPushButton>(l.page.del)->text(), QStringLiteral("删除(&E)"));
}

void tst_frmcanshu::addStores_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    const QString twenty = QString(20, QChar(u'长'));
    for (const PageCase& p : Pages) {
        // A QByteArray lets + build the row name. The table's name in front keeps the rows of the
        // three pages apart in the test log.
        const QByteArray list = p.table;
        QTest::newRow(list + " plain") << p.tab << "新的" << "新的";
        QTest::newRow(list + " trimmed") << p.tab << "  新 的  " << "新 的";
        QTest::newRow(list + " 20 characters") << p.tab << twenty << twenty;
        // The limit of 20 counts UTF-16 units, not visible characters: ten emoji fill it
        // completely.
        QTest::newRow(list + " 10 emoji, 20 units") << p.tab << emoji(10) << emoji(10);
        QTest::newRow(list + " quote and wildcards") << p.tab << "Tom's 100%_x" << "Tom's 100%_x";
    }
}

// A stored entry: no message, the box emptied and focused, the list read again.
void tst_frmcanshu::addStores()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Lists l(tab);
    l.typeAndAdd(typed);

    QCOMPARE(l.d.shop.dialogs.texts(), QStringList());
    // Table and list are checked separately: the first shows that the entry was stored, the second
    // that the window read it again.
    QCOMPARE(l.stored(), Starting + QStringList{stored});
    QCOMPARE(l.shown(), Starting + QStringList{stored});
    QCOMPARE(l.d.text(l.page.box), QString());
    QCOMPARE(l.d.focused(), QString::fromUtf8(l.page.box));
}

void tst_frmcanshu::addRefused_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    for (const PageCase& p : Pages) {
        const QByteArray list = p.table;
        QTest::newRow(list + " empty") << p.tab << "" << QString::fromUtf8(p.empty);
        QTest::newRow(list + " blanks") << p.tab << "   " << QString::fromUtf8(p.empty);
        QTest::newRow(list + " 21 characters") << p.tab << QString(21, QChar(u'长')) << QString::fromUtf8(p.tooLong);
        // One letter and ten emoji make 1 + 2 * 10 = 21 units, one too many, although only 11
        // characters are seen.
        QTest::newRow(list + " 21 units in 11 characters")
            << p.tab << "a" + emoji(10) << QString::fromUtf8(p.tooLong);
        // 23 characters are typed and 21 remain after trimming, so the blanks are not what makes
        // it too long.
        QTest::newRow(list + " 21 with blanks around 20") << p.tab << " " + QString(20, QChar(u'x')) + "x "
                                                          << QString::fromUtf8(p.tooLong);
        QTest::newRow(list + " 10,000 characters") << p.tab << QString(10000, QChar(u'x'))
                                                   << QString::fromUtf8(p.tooLong);
        QTest::newRow(list + " duplicate") << p.tab << "Zeta" << around(p.duplicate, "Zeta");
        // The message quotes the trimmed entry, unlike the goods entry window, which repeats the
        // number with its blanks.
        QTest::newRow(list + " duplicate with blanks") << p.tab << "  阿尔法 " << around(p.duplicate, "阿尔法");
        // The comparison ignores letter case, and the message shows the case typed now, ZETA, not
        // the stored Zeta.
        QTest::newRow(list + " duplicate in other case") << p.tab << "ZETA" << around(p.duplicate, "ZETA");
    }
}

// A refused entry: its message in the list's words, the text left as typed, focus back in
// the box, nothing stored.
void tst_frmcanshu::addRefused()
{
    QFETCH(int, tab);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Lists l(tab);
    l.typeAndAdd(typed);

    QCOMPARE(l.d.shop.dialogs.texts(), QStringList{message});
    const auto& shown = l.d.shop.dialogs.shown.first();
    QCOMPARE(shown.title, QStringLiteral("提示信息"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    QCOMPARE(shown.buttons, MessageButtons::Ok);
    // The box keeps the untrimmed text: trimming serves the check and the message, not the
    // display.
    QCOMPARE(l.d.text(l.page.box), typed);
    QCOMPARE(l.d.focused(), QString::fromUtf8(l.page.box));
    QCOMPARE(l.stored(), Starting);
    QCOMPARE(l.shown(), Starting);
}

void tst_frmcanshu::enterMovesToAdd_data()
{
    // The same three tabs serve here, so the table is reused.
    pages_data();
}

void tst_frmcanshu::enterMovesToAdd()
{
    QFETCH(int, tab);
    Lists l(tab);
    l.d.type(l.page.box, "  ");
    l.d.enter(l.page.box);
    QCOMPARE(l.d.focused(), QString::fromUtf8(l.page.box));

    l.put("新");
    l.d.enter(l.page.box);
    QCOMPARE(l.d.focused(), QString::fromUtf8(l.page.add));
    // The first Enter has moved the focus and nothing else; the table is still as seeded.
    QCOMPARE(l.stored(), Starting);

    // The second Enter presses the button.
    l.d.enter(l.page.add);
    QCOMPARE(l.stored(), Starting + QStringList{"新"});
    QCOMPARE(l.d.shop.dialogs.shown.size(), 0);
}

void tst_frmcanshu::deleteWithoutSelection_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("current");
    for (const PageCase& p : Pages) {
        QTest::newRow(QByteArray(p.table) + " none") << p.tab << false;
        // Tabbing into a list makes an entry current without selecting it.
        QTest::newRow(QByteArray(p.table) + " current, not selected") << p.tab << true;
    }
}

void tst_frmcanshu::deleteWithoutSelection()
{
    QFETCH(int, tab);
    QFETCH(bool, current);
    Lists l(tab);
    auto* list = l.d.get<QListWidget>(l.page.list);
    // NoUpdate makes the row current and leaves the selection empty. A delete that went by the
    // current row would ask about Zeta here instead of refusing.
    if (current)
        list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    l.d.click(l.page.del);

    QCOMPARE(l.d.shop.dialogs.texts(), QStringList{QString::fromUtf8(l.page.noSelection)});
    QCOMPARE(l.d.shop.dialogs.shown.first().title, QStringLiteral("提示信息"));
    QCOMPARE(l.d.shop.dialogs.shown.first().icon, MessageIcon::Exclamation);
    QCOMPARE(l.stored(), Starting);
}

void tst_frmcanshu::deleteAsks_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("yes");
    for (const PageCase& p : Pages) {
        QTest::newRow(QByteArray(p.table) + " yes") << p.tab << true;
        QTest::newRow(QByteArray(p.table) + " no") << p.tab << false;
    }
}

void tst_frmcanshu::deleteAsks()
{
    QFETCH(int, tab);
    QFETCH(bool, yes);
    Lists l(tab);
    l.select("阿尔法");
    // The answer has to be set before the click, because the question comes up, and is answered,
    // within it.
    l.d.shop.dialogs.answers = {yes ? Answer::Yes : Answer::No};
    l.d.click(l.page.del);

    QCOMPARE(l.d.shop.dialogs.texts(), QStringList{around(l.page.ask, "阿尔法")});
    const auto& asked = l.d.shop.dialogs.shown.first();
    QCOMPARE(asked.title, QStringLiteral("警告"));
    QCOMPARE(asked.icon, MessageIcon::Question);
    QCOMPARE(asked.buttons, MessageButtons::YesNo);
    const QStringList left = yes ? QStringList{"Zeta"} : Starting;
    // With No both entries must still be there; with Yes only Zeta remains, in the table and on
    // screen.
    QCOMPARE(l.stored(), left);
    QCOMPARE(l.shown(), left);
}

void tst_frmcanshu::deleteLeavesGoods()
{
    Lists l(0);
    l.typeAndAdd("北屿");
    l.d.shop.addGoods("NZ001", 3, 10); // brand 北屿
    l.select("北屿");
    // No answer is set in this test, and the expected result is that of a Yes: the brand is gone
    // from its table.
    l.d.click(l.page.del);

    QCOMPARE(l.stored(), Starting);
    // The goods hold the brand as their own text, so removing it from the list does not change
    // them.
    QCOMPARE(l.d.shop.scalar("select hPinpai from Huopin where hNo = 'NZ001'").toString(), QStringLiteral("北屿"));
}

void tst_frmcanshu::emptyPageDoesNothing()
{
    // Lists cannot be used, as Pages has no entry for tab 3; the window is opened directly.
    WindowDriver<frmcanshu> d;
    d.open();
    d.get<QTabWidget>("SSTab1")->setCurrentIndex(3);
    // Text is typed first, so adding by button or by Enter would have something to add. The list
    // must stay empty and no message may appear.
    d.type("txtzhunjia", "B2");
    d.click("cmdaddzhunjia");
    d.enter("txtzhunjia");
    d.click("cmddelzhunjia");

    QCOMPARE(d.get<QListWidget>("listzhunjia")->count(), 0);
    QCOMPARE(d.shop.dialogs.shown.size(), 0);
    QVERIFY(d.window().isVisible());
    d.click("cmdclosezhunjia");
    QVERIFY(!d.window().isVisible());
}

void tst_frmcanshu::closeButtons_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("button");
    QTest::newRow("brands") << 0 << "cmdclosepinpai";
    QTest::newRow("categories") << 1 << "cmdcloseleibie";
    QTest::newRow("units") << 2 << "cmdclosedanwei";
}

void tst_frmcanshu::closeButtons()
{
    QFETCH(int, tab);
    QFETCH(QString, button);
    Lists l(tab);
    QCOMPARE(l.d.get<QPushButton>(button)->text(), QStringLiteral("关闭(&C)"));
    l.d.click(button);
    QVERIFY(!l.d.window().isVisible());
    QCOMPARE(l.d.shop.dialogs.shown.size(), 0);
}

// The engine's refusal is shown, nothing is stored, and the window goes on working.
void tst_frmcanshu::failedWriteShownAndUsable()
{
    Lists l(1);
    // Lists has already inserted its two entries, so the refusal strikes the add alone. The table
    // named must be that of tab 1.
    l.d.shop.refuseWrites(QStringLiteral("leibie"), QStringLiteral("INSERT"));
    l.typeAndAdd("新");

    QCOMPARE(l.d.shop.dialogs.shown.size(), 1);
    QCOMPARE(l.d.shop.dialogs.shown[0].title, QStringLiteral("Kestrova"));
    QVERIFY(l.d.shop.dialogs.shown[0].text.contains("boom"));
    QCOMPARE(l.d.text(l.page.box), QStringLiteral("新"));
    QCOMPARE(l.stored(), Starting);

    l.d.shop.allowWrites(QStringLiteral("leibie"));
    // Pressed again without typing: this works because the refused text was left in the box.
    l.d.click(l.page.add);
    QCOMPARE(l.stored(), Starting + QStringList{"新"});
}

// Supplies main(); the moc output of the class above is included after it.
QTEST_MAIN(tst_frmcanshu)
#include "tst_frmcanshu.moc"
