/*
 * Drives the main window from its menu entries and checks what reaches the labels, the recorded
 * dialogs and the launcher. Each test builds its own TestShop, so a session or setting changed in
 * one does not reach the next. The window works on the shop's context: a test writes the session
 * there, and a refresh or a triggered entry brings actions and labels in line with it. Openers are
 * passed in as a table from entry name to function, which lets a test put its own function, even a
 * throwing one, behind an entry.
 */
#include "DbError.h"
#include "DesktopTools.h"
#include "Openers.h"
#include "TestShop.h"
#include "frmmain.h"
#include "frmzuozhe.h"
#include "Today.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// The main window: menu, gating by the operator's rights, status line, clock and tools.
class tst_frmmain : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void menuHasEveryEntryWithAccessKeys();
    void gating_data();
    void gating();
    void switchingOperatorsFollowsTheRights();
    void menuFollowsTheSessionAfterEveryWindow();
    void everyOpenerKeyIsAMenuEntry();
    void failureInAWindowIsShownAndTheProgramGoesOn_data();
    void failureInAWindowIsShownAndTheProgramGoesOn();
    void clockShowsLeadingZeros_data();
    void clockShowsLeadingZeros();
    void longNoteKeepsItsFirstWords();
    void entriesOpenTheirWindows();
    void toolsStartWithoutWaiting();
    void aboutDialogLinkOpensHomePage();
};

namespace {

// Gives the texts in menu order with "-" for a separator, so that one list comparison covers
// wording, order and grouping alike.
QStringList captions(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

void tst_frmmain::menuHasEveryEntryWithAccessKeys()
{
    TestShop shop;
    // An empty opener table is enough here: the menu is complete whether or not there is a window
    // behind an entry.
    frmmain window(shop.ctx, {});
    QStringList tops;
    for (const QAction* a : window.menuBar()->actions())
        tops << a->text();
    // The ampersand and its letter are part of an action's text, so a changed access key fails
    // here just as a changed caption does.
    QCOMPARE(tops, (QStringList{"系统设置(&S)", "基础资料管理(&Z)", "营业计算(&Y)", "实用工具(&G)", "关于系统(&X)"}));
    QCOMPARE(captions(window.findChild<QMenu*>("xtsz")),
             (QStringList{"管理用户(&M)", "修改密码(&C)", "注销用户(&Z)", "-", "数据备份(&B)", "自动备份(&U)",
                          "店铺信息(&I)", "退出程序(&E)"}));
    QCOMPARE(captions(window.findChild<QMenu*>("jczl")),
             (QStringList{"进货单(&J)", "-", "货品资料添加(&A)", "货品资料查询(&F)", "货品资料修改(&X)", "-",
                          "货品参数管理(&C)", "-", "库存盘点(&P)", "库存预警(&W)", "库存调整记录(&T)", "导入货品(&I)", "-", "打印标签(&L)"}));
    QCOMPARE(captions(window.findChild<QMenu*>("yyjs")),
             (QStringList{"销售计算(&X)", "-", "销售记录(&J)", "库存记录(&C)", "进货记录(&A)", "-", "营业统计(&T)", "-",
                          "收银台(&K)", "小票查询(&P)", "退货换货(&R)"}));
    QCOMPARE(captions(window.findChild<QMenu*>("sygj")), (QStringList{"计算器(&J)", "记事本(&B)"}));
    QCOMPARE(captions(window.findChild<QMenu*>("about")), (QStringList{"联系作者(&Z)", "系统版本(&B)"}));
    QCOMPARE(window.windowTitle(), QStringLiteral("Kestrova"));
}

// Crosses both roles with the returns setting. The four rows show that the setting makes a
// difference to the plain operator alone.
void tst_frmmain::gating_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("returnsAdminOnly");
    QTest::newRow("administrator") << true << "管理员" << false;
    QTest::newRow("plain operator") << false << "操作员" << false;
    QTest::newRow("administrator, returns kept to administrators") << true << "管理员" << true;
    QTest::newRow("plain operator, returns kept to administrators") << false << "操作员" << true;
}

void tst_frmmain::gating()
{
    QFETCH(bool, admin);
    QFETCH(QString, rights);
    QFETCH(bool, returnsAdminOnly);
    TestShop shop;
    shop.ctx.session = {QStringLiteral("小王"), admin};
    shop.ctx.settings.returnsAdminOnly = returnsAdminOnly;
    frmmain window(shop.ctx, {});
    window.RefreshOperatorDisplay();
    QStringList disabled;
    // The search also finds separators, unnamed actions and the actions that stand for submenus;
    // these are skipped to leave the real entries. The texts are collected in the order
    // findChildren gives, and the comparison below depends on that order.
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->objectName().isEmpty() || a->isSeparator() || a->menu())
            continue;
        if (!a->isEnabled())
            disabled << a->text();
    }
    const QStringList adminOnly = {"管理用户(&M)", "修改密码(&C)", "数据备份(&B)", "自动备份(&U)", "店铺信息(&I)",
                                   "货品资料添加(&A)", "货品资料修改(&X)", "货品参数管理(&C)", "库存盘点(&P)",
                                   "导入货品(&I)"};
    // An administrator expects an empty list. A plain operator expects the ten entries above, and
    // with returnsAdminOnly set the returns entry as the eleventh, at the end. A newly restricted
    // entry must be put into adminOnly at its place in the menu, not just anywhere.
    QCOMPARE(disabled, admin ? QStringList() : adminOnly + (returnsAdminOnly ? QStringList{"退货换货(&R)"} : QStringList()));
    QCOMPARE(window.findChild<QLabel*>("lblxianshi")->text(), QStringLiteral("小王"));
    QCOMPARE(window.findChild<QLabel*>("lblquanxian")->text(), rights);
}

void tst_frmmain::switchingOperatorsFollowsTheRights()
{
    TestShop shop;
    shop.ctx.session = {QStringLiteral("admin"), true};
    frmmain window(shop.ctx, {});
    window.RefreshOperatorDisplay();
    // The session is replaced in the context after the window was built. A window that kept its
    // own copy from construction would go on showing the administrator's rights.
    shop.ctx.session = {QStringLiteral("店员"), false};
    window.RefreshOperatorDisplay();
    QVERIFY(!window.entry("glyh")->isEnabled());
    QVERIFY(window.entry("zx")->isEnabled());
    // Going back to an administrator proves that a refresh also enables entries again, and does
    // not only take rights away.
    shop.ctx.session = {QStringLiteral("admin"), true};
    window.RefreshOperatorDisplay();
    QVERIFY(window.entry("sjbf")->isEnabled());
    QCOMPARE(window.findChild<QLabel*>("lblquanxian")->text(), QStringLiteral("管理员"));
}

void tst_frmmain::menuFollowsTheSessionAfterEveryWindow()
{
    TestShop shop;
    shop.ctx.session = {QStringLiteral("admin"), true};
    // A window that hands the session to a plain operator, as switching the user does.
    frmmain window(shop.ctx, {{MenuEntry::SwitchUser, [&](QWidget*) { shop.ctx.session = {"店员", false}; }}});
    window.RefreshOperatorDisplay();
    // No refresh is called after this: the window itself has to read the session again once the
    // opener has returned, or the new operator would keep the administrator's entries.
    window.entry(MenuEntry::SwitchUser)->trigger();
    QVERIFY(!window.entry(MenuEntry::UserAdmin)->isEnabled());
    QCOMPARE(window.findChild<QLabel*>("lblxianshi")->text(), QStringLiteral("店员"));
    QCOMPARE(window.findChild<QLabel*>("lblquanxian")->text(), QStringLiteral("操作员"));
}

// Compares the real opener table with the menu by name, in both directions. A misspelt key would
// otherwise show up only when somebody chose the entry.
void tst_frmmain::everyOpenerKeyIsAMenuEntry()
{
    TestShop shop;
    frmmain window(shop.ctx, {});
    const QStringList entries = window.entryNames();
    const WindowOpeners openers = ShopWindows(shop.ctx);
    for (const auto& [name, opener] : openers)
        QVERIFY2(entries.contains(name), qPrintable(name));
    // And the other way round: every entry but the main window's own opens a window.
    const QStringList own = {MenuEntry::Quit, MenuEntry::Calculator, MenuEntry::Notepad, MenuEntry::Maker,
                             MenuEntry::Version};
    for (const QString& name : entries)
        QVERIFY2(own.contains(name) || openers.count(name) == 1, qPrintable(name));
}

void tst_frmmain::failureInAWindowIsShownAndTheProgramGoesOn_data()
{
    QTest::addColumn<bool>("engine");
    QTest::newRow("engine failure") << true;
    QTest::newRow("other failure") << false;
}

// The opener throws while it runs inside a triggered action. Qt does not support exceptions that
// pass out of a slot through its signal delivery, so the window has to catch both kinds and show
// their text under the program's name.
void tst_frmmain::failureInAWindowIsShownAndTheProgramGoesOn()
{
    QFETCH(bool, engine);
    TestShop shop;
    frmmain window(shop.ctx, {{MenuEntry::GoodsQuery, [&](QWidget*) {
                                   if (engine)
                                       throw DbError(QStringLiteral("disk I/O error"));
                                   throw std::runtime_error("out of memory");
                               }}});
    window.entry(MenuEntry::GoodsQuery)->trigger();
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(shop.dialogs.shown.first().text, engine ? QStringLiteral("disk I/O error") : QStringLiteral("out of memory"));
    // The second trigger shows that the entry still works after a failure and that the failure is
    // reported anew: two triggers, two dialogs.
    window.entry(MenuEntry::GoodsQuery)->trigger();
    QCOMPARE(shop.dialogs.shown.size(), 2);
}

void tst_frmmain::clockShowsLeadingZeros_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // Month 1 and day 5 must come out as 01 and 05, while the second row has two digits in both
    // and needs no padding.
    QTest::newRow("single digits") << QDate(2024, 1, 5) << "2024年01月05日";
    QTest::newRow("double digits") << QDate(2026, 12, 21) << "2026年12月21日";
}

void tst_frmmain::clockShowsLeadingZeros()
{
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(frmmain::clockText(day), text);
    // The label's date and the expected one are read at different moments. A change of day between
    // them would fail the comparison, so this comes before the window is built.
    AwayFromMidnight();
    TestShop shop;
    frmmain window(shop.ctx, {});
    QCOMPARE(window.findChild<QLabel*>("lbltime")->text(), frmmain::clockText(QDate::currentDate()));
}

// A note longer than the status line has room for: its start is shown, its end cut short.
void tst_frmmain::longNoteKeepsItsFirstWords()
{
    TestShop shop;
    frmmain window(shop.ctx, {});
    window.resize(640, 480);
    window.show();
    // The label has its real width only when the window is laid out and on screen, and the
    // shortening is measured against that width.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString note = QStringLiteral("自动备份没有完成 (2026-12-26 17:27:23), 下次再试: ") + QString(200, u'长');
    window.showNote(note);
    const auto* label = window.findChild<QLabel*>("lblbeifen");
    // The tooltip holds the whole note, so what is cut from the label can still be read.
    QCOMPARE(label->toolTip(), note);
    QVERIFY2(label->text().startsWith(QStringLiteral("自动备份没有完成")), qPrintable(label->text()));
    // U+2026 is the single ellipsis character, not three full stops.
    QVERIFY(label->text().endsWith(QChar(0x2026)));
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    // The long text must not widen the window through the label's size hint; the text gives way,
    // not the layout.
    QCOMPARE(window.width(), 640);

    window.resize(1600, 480);
    // The new size reaches the label through the event loop, so the check is repeated until the
    // text has grown or the time runs out.
    QTRY_VERIFY(label->text().size() > 60); // given room again, more of it shows
}

void tst_frmmain::entriesOpenTheirWindows()
{
    TestShop shop;
    shop.ctx.session = {QStringLiteral("admin"), true};
    QStringList opened;
    frmmain window(shop.ctx, {{"jhd", [&](QWidget* parent) { opened << "jhd" << parent->objectName(); }}});
    // A disabled action ignores trigger(). Without the administrator's rights applied here, glyh
    // would stay silent below and the notice would not come.
    window.RefreshOperatorDisplay();
    window.entry("jhd")->trigger();
    // The second element is the object name of the widget handed to the opener: the main window
    // passes itself as the parent.
    QCOMPARE(opened, (QStringList{"jhd", "frmmain"}));
    window.entry("glyh")->trigger(); // an entry without an opener: a notice, no crash
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QCOMPARE(shop.dialogs.shown.first().title, QStringLiteral("信息提示"));
}

void tst_frmmain::toolsStartWithoutWaiting()
{
    TestShop shop;
    const QString program = QCoreApplication::applicationFilePath(); // something that can be run
    shop.ctx.settings.calculatorPath = program;
    shop.ctx.settings.notepadPath = program;
    frmmain window(shop.ctx, {});
    window.entry("jsq")->trigger();
    window.entry("jsb")->trigger();
    QCOMPARE(shop.launcher.started, (QStringList{program, program}));
    QVERIFY(shop.dialogs.shown.isEmpty());
    // The program still exists, only starting it fails now, so the message names the program and
    // not a missing tool.
    shop.launcher.works = false;
    window.entry("jsq")->trigger();
    QCOMPARE(shop.dialogs.texts(), QStringList{"无法启动程序: " + program});
    // None configured and none installed: what to install, or which setting to fill in.
    const QByteArray path = qgetenv("PATH");
    // PATH belongs to the whole process. It is put back straight after the trigger and before the
    // next check, because a failing QCOMPARE returns from the function and would leave the later
    // tests with the changed value.
    qputenv("PATH", "/nonexistent");
    // This path does not lead to a program, and with PATH emptied of real directories there is no
    // other calculator to fall back on.
    shop.ctx.settings.calculatorPath = QStringLiteral("/opt/calc");
    window.entry("jsq")->trigger();
    qputenv("PATH", path);
    QCOMPARE(shop.dialogs.texts().last(), MissingToolText(DesktopTool::Calculator));
    QVERIFY(shop.dialogs.texts().last().contains(QStringLiteral("calculatorPath")));
}

void tst_frmmain::aboutDialogLinkOpensHomePage()
{
    TestShop shop;
    shop.ctx.settings.homePageAddress = QStringLiteral("https://shop.example.com/");
    shop.ctx.settings.makerNickname = QStringLiteral("老王");
    frmzuozhe dialog(shop.ctx);
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel*>("Label4")->text(), QStringLiteral("网名:老王"));
    QTest::mouseClick(dialog.findChild<QLabel*>("Label1"), Qt::LeftButton);
    // The launcher keeps opened addresses apart from started programs, so this also shows that the
    // link was not run as a program.
    QCOMPARE(shop.launcher.opened, QStringList{"https://shop.example.com/"});
}

QTEST_MAIN(tst_frmmain)
#include "tst_frmmain.moc"
