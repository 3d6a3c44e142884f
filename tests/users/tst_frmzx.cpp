/*
 * Drives the user-switching dialog with clicks and keys, then compares the recorded message boxes,
 * the session, the input fields and the dialog's result. Most tests build a fresh Switch, whose
 * constructor fills the operator table and signs in admin before it opens the window. The steps
 * after that are the same: pick a name, fill in the password, press a button or Enter, read the
 * outcome. Two tests do without that fixture: one needs the table to be missing before the window
 * is built, the other reaches the dialog through the main window's menu.
 */
#include "ModalWindows.h"
#include "Openers.h"
#include "WindowDriver.h"
#include "frmmain.h"
#include "frmzx.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Switch user: the list, the checks of a switch, the new operator in the main window, and
// the only other way out, ending the program.
class tst_frmzx : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void openingState();
    void cannotBeClosedOtherwise();
    void listClickMovesToPassword();
    void switchOperator_data();
    void switchOperator();
    void enterInPassword_data();
    void enterInPassword();
    void operatorGoneMeanwhileFails();
    void cancel_data();
    void cancel();
    void failedListStillLetsTheProgramEnd();
    void mainWindowFollowsTheNewOperator();
};

namespace {

// Compared character by character, punctuation included: the first two texts end in an ASCII
// exclamation mark, the third in a full-width one.
const QString Choose = QStringLiteral("请选择用户!");
const QString Failed = QStringLiteral("密码或管理权限有错误,请重新输入!");
const QString Switched = QStringLiteral("系统登陆成功！");

// A shop with three operators and the dialog already open on it. The order in the constructor
// matters: operators, session and end-of-program hook have to be in place before open(), since the
// tests expect the window to show and use them from the start.
struct Switch : WindowDriver<frmzx> {
    // Counts calls of the end-of-program hook. The hook captures this, so the fixture has to stay
    // where it was built, as a local of the test.
    int ended = 0;

    Switch()
    {
        // Only two operators are added here; admin, whose password in these tests is "pw", comes
        // with the shop.
        shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
        shop.addOperator(QStringLiteral("boss"), QStringLiteral("bpw"), true);
        shop.signIn(QStringLiteral("admin"));
        shop.ctx.endProgram = [this] { ++ended; };
        open();
    }
    QListWidget* names() { return get<QListWidget>("listyonghu"); }
    // Selects by a real mouse click, so that whatever the window does on a click runs too. A name
    // not in the list, such as the empty one in some data rows, leaves the selection as it was.
    void choose(const QString& name)
    {
        const QList<QListWidgetItem*> items = names()->findItems(name, Qt::MatchExactly);
        if (items.isEmpty())
            return;
        // visualItemRect() gives viewport coordinates, so the click has to go to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(names()->viewport(), Qt::LeftButton, {}, names()->visualItemRect(items.first()).center());
    }
    QString chosen()
    {
        const QList<QListWidgetItem*> items = names()->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
};

} // namespace

void tst_frmzx::openingState()
{
    Switch d;
    QCOMPARE(d.window().windowTitle(), QStringLiteral("注销用户"));
    QCOMPARE(d.get<QLabel>("Label1")->text(), QStringLiteral("请选择用户名并输入密码:"));
    QCOMPARE(d.get<QGroupBox>("Frame1")->title(), QStringLiteral("具体信息"));
    QStringList listed;
    for (int i = 0; i < d.names()->count(); ++i)
        listed << d.names()->item(i)->text();
    // admin comes first, then the other two in the order the constructor added them, not sorted by
    // name.
    QCOMPARE(listed, (QStringList{"admin", "店员", "boss"}));
    // No name is preselected, which is what lets the row "password, no name" end in the request to
    // choose a user.
    QVERIFY(d.names()->selectedItems().isEmpty());
    QCOMPARE(d.box("txtmima")->echoMode(), QLineEdit::Password);
    QCOMPARE(d.get<QPushButton>("cmdok")->text(), QStringLiteral("确定(&Q)"));
    QCOMPARE(d.get<QPushButton>("cmdcancel")->text(), QStringLiteral("取消(&C)"));
}

void tst_frmzx::cannotBeClosedOtherwise()
{
    Switch d;
    const Qt::WindowFlags flags = d.window().windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // A plain QDialog would reject and hide on Escape; this one has to stay open.
    QTest::keyClick(&d.window(), Qt::Key_Escape);
    QVERIFY(d.window().isVisible());
    QVERIFY(!d.window().close()); // what the window manager's close command does
    QVERIFY(d.window().isVisible());
    // The refused attempts are silent: they neither ask a question nor end the program.
    QVERIFY(d.shop.dialogs.shown.isEmpty());
    QCOMPARE(d.ended, 0);
}

void tst_frmzx::listClickMovesToPassword()
{
    Switch d;
    d.choose(QStringLiteral("店员"));
    QCOMPARE(d.chosen(), QStringLiteral("店员"));
    // Retries for a while, as the focus may move only once pending events have been handled.
    QTRY_COMPARE(d.focused(), QStringLiteral("txtmima"));
}

void tst_frmzx::switchOperator_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("nowSignedIn");
    QTest::addColumn<bool>("nowAdmin");
    QTest::newRow("nothing chosen or typed") << "" << "" << Choose << "admin" << true;
    QTest::newRow("password, no name") << "" << "pw" << Choose << "admin" << true;
    QTest::newRow("name, no password") << "店员" << "" << Choose << "admin" << true;
    // The blanks around the password are dropped before it is checked, so " 中文密码  " matches the
    // stored 中文密码.
    QTest::newRow("to an operator, blanks around") << "店员" << " 中文密码  " << Switched << "店员" << false;
    QTest::newRow("to another administrator") << "boss" << "bpw" << Switched << "boss" << true;
    // Choosing the operator already signed in is no special case: the password is checked and
    // success is reported as for anyone else.
    QTest::newRow("to the one signed in") << "admin" << "pw" << Switched << "admin" << true;
    QTest::newRow("wrong password") << "店员" << "pw" << Failed << "admin" << true;
    // Three blanks are not an empty field to the OK button, so the answer is the failure text and
    // not the request to choose. Pressing Enter on the same blanks does nothing, see
    // enterInPassword_data().
    QTest::newRow("blanks pass the first check only") << "admin" << "   " << Failed << "admin" << true;
    QTest::newRow("letter case counts") << "boss" << "BPW" << Failed << "admin" << true;
}

void tst_frmzx::switchOperator()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, nowSignedIn);
    QFETCH(bool, nowAdmin);
    Switch d;
    d.choose(name);
    d.box("txtmima")->setText(password);
    d.click("cmdok");

    // Exactly one box per click. A mismatch leaves the test here, so first() below is not reached
    // with an empty list.
    QCOMPARE(d.shop.dialogs.texts(), QStringList{message});
    const auto& box = d.shop.dialogs.shown.first();
    QCOMPARE(box.title, QStringLiteral("信息提示"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QCOMPARE(d.shop.ctx.session.operatorName, nowSignedIn);
    QCOMPARE(d.shop.ctx.session.isAdmin, nowAdmin);
    // The expected ID is read back from the table by name, so the test does not depend on how the
    // IDs are numbered.
    QCOMPARE(d.shop.ctx.session.operatorId,
             d.shop.scalar(QStringLiteral("select ID from admin where caozuoyuan = ?"), {nowSignedIn}).toLongLong());
    // Success alone closes the window. Rejected is 0, also the result of a dialog that has not
    // finished yet, so it fits the rows where the window stays open.
    QCOMPARE(d.window().isVisible(), message != Switched);
    QCOMPARE(d.window().result(), message == Switched ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // After a failed check the password is emptied and focused for another try, while the chosen
    // name stays selected.
    if (message == Failed) {
        QCOMPARE(d.text("txtmima"), QString());
        QTRY_COMPARE(d.focused(), QStringLiteral("txtmima"));
        QCOMPARE(d.chosen(), name);
    }
    // A refusal for missing input clears nothing: in "password, no name" the typed "pw" is still
    // there.
    if (message == Choose)
        QCOMPARE(d.text("txtmima"), password);
    QCOMPARE(d.ended, 0);
}

void tst_frmzx::enterInPassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("texts");
    // Unlike the OK button, which answers an empty password with a message, Enter stays silent on
    // it.
    QTest::newRow("empty: nothing") << "" << QStringList{};
    QTest::newRow("blanks: nothing") << "   " << QStringList{};
    QTest::newRow("password: switches") << "bpw" << QStringList{Switched};
}

void tst_frmzx::enterInPassword()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, texts);
    Switch d;
    d.choose(QStringLiteral("boss"));
    d.type("txtmima", typed);
    d.enter("txtmima");
    QCOMPARE(d.shop.dialogs.texts(), texts);
    QCOMPARE(d.shop.ctx.session.operatorName, texts.isEmpty() ? QStringLiteral("admin") : QStringLiteral("boss"));
}

void tst_frmzx::operatorGoneMeanwhileFails()
{
    Switch d;
    d.choose(QStringLiteral("boss"));
    // The row goes after the list was filled, so boss can still be chosen, and the right password
    // is given below. The missing row is thus the only reason to fail, and it gives the same text
    // as a wrong password.
    d.shop.db().exec(QStringLiteral("delete from admin where caozuoyuan = 'boss'"));
    d.box("txtmima")->setText(QStringLiteral("bpw"));
    d.click("cmdok");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{Failed});
    QCOMPARE(d.shop.ctx.session.operatorName, QStringLiteral("admin"));
}

void tst_frmzx::cancel_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("yes ends the program") << Answer::Yes << true;
    QTest::newRow("no stays") << Answer::No << false;
}

void tst_frmzx::cancel()
{
    QFETCH(Answer, answer);
    QFETCH(bool, ends);
    Switch d;
    d.choose(QStringLiteral("店员"));
    d.type("txtmima", "half");
    // Has to be queued before the click, because the question is asked and answered while the
    // click is handled.
    d.shop.dialogs.answers << answer;
    d.click("cmdcancel");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{"取消注销将退出系统,您确定要取消注销吗?"});
    const auto& box = d.shop.dialogs.shown.first();
    QCOMPARE(box.title, QStringLiteral("信息提示"));
    QCOMPARE(box.icon, MessageIcon::Question);
    QCOMPARE(box.buttons, MessageButtons::YesNo);
    QCOMPARE(d.ended, ends ? 1 : 0);
    QCOMPARE(d.window().isVisible(), !ends);
    QCOMPARE(d.window().result(), int(QDialog::Rejected));
    QCOMPARE(d.shop.ctx.session.operatorName, QStringLiteral("admin"));
    // Answering no returns to the dialog as it was, with the half-typed password and the selection
    // kept.
    if (!ends) {
        QCOMPARE(d.text("txtmima"), QStringLiteral("half"));
        QCOMPARE(d.chosen(), QStringLiteral("店员"));
    }
}

// With the operator list unreadable nobody can be chosen, so cancelling has to remain as a way
// out.
void tst_frmzx::failedListStillLetsTheProgramEnd()
{
    TestShop shop;
    int ended = 0;
    shop.ctx.endProgram = [&] { ++ended; };
    // Renamed before the window is built, so its reading of the operators fails. Switch cannot be
    // used here, as it opens the window in its constructor.
    shop.db().exec(QStringLiteral("alter table admin rename to admin_gone"));
    frmzx window(shop.ctx);
    window.show();
    QCOMPARE(shop.dialogs.texts().size(), 1);
    QCOMPARE(TestShop::engineText(shop.dialogs.texts().first()), TestShop::missingTableText(QStringLiteral("admin")));
    QCOMPARE(shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QTest::mouseClick(window.findChild<QPushButton*>("cmdcancel"), Qt::LeftButton);
    QCOMPARE(ended, 1);
    QVERIFY(!window.isVisible());
}

// Through the menu, as the operator does it: the main window's gating and status line
// follow whoever switched in.
void tst_frmzx::mainWindowFollowsTheNewOperator()
{
    TestShop shop;
    shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
    // Starts as administrator, so the first switch has to take rights away and the second has to
    // give them back.
    shop.ctx.session = {QStringLiteral("admin"), true};
    frmmain main(shop.ctx, ShopWindows(shop.ctx));
    main.RefreshOperatorDisplay();
    main.show();
    const auto switchTo = [&](const QString& name, const QString& password) {
        // Registered before the trigger below: the dialog is modal, so code after trigger() would
        // run only once it had closed again.
        WhenModalOpens<frmzx>([name, password](frmzx& window) {
            auto* names = window.findChild<QListWidget*>("listyonghu");
            names->findItems(name, Qt::MatchExactly).first()->setSelected(true);
            window.findChild<QLineEdit*>("txtmima")->setText(password);
            QTest::mouseClick(window.findChild<QPushButton*>("cmdok"), Qt::LeftButton);
        });
        main.entry(MenuEntry::SwitchUser)->trigger();
    };

    switchTo(QStringLiteral("店员"), QStringLiteral("中文密码"));
    QCOMPARE(shop.dialogs.lastText(), Switched);
    for (const QString& entry : AdminEntries)
        QVERIFY2(!main.entry(entry)->isEnabled(), qPrintable(entry));
    // Must stay enabled for an ordinary operator too, or the switch back to admin below could not
    // be started.
    QVERIFY(main.entry(MenuEntry::SwitchUser)->isEnabled());
    QCOMPARE(main.findChild<QLabel*>("lblxianshi")->text(), QStringLiteral("店员"));
    QCOMPARE(main.findChild<QLabel*>("lblquanxian")->text(), QStringLiteral("操作员"));

    switchTo(QStringLiteral("admin"), QStringLiteral("pw"));
    for (const QString& entry : AdminEntries)
        QVERIFY2(main.entry(entry)->isEnabled(), qPrintable(entry));
    QCOMPARE(main.findChild<QLabel*>("lblxianshi")->text(), QStringLiteral("admin"));
    QCOMPARE(main.findChild<QLabel*>("lblquanxian")->text(), QStringLiteral("管理员"));
    // One success box for each of the two switches, and nothing else.
    QCOMPARE(shop.dialogs.shown.size(), 2);
}

QTEST_MAIN(tst_frmzx)
#include "tst_frmzx.moc"
