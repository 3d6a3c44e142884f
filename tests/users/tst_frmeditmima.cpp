/*
 * Puts the password-change window through its paces on a fresh shop for each case and checks the
 * recorded message, the boxes cleared, the focus and the digest kept in the admin table. The
 * fixture adds a second operator, sets the session and then opens the window, so a test starts
 * with the window on screen. Message boxes are collected in shop.dialogs instead of waiting for a
 * hand, and tests read them after the click. Engine failures are produced by refusing writes or
 * renaming the table once the window is open.
 */
#include "Md5Hex.h"
#include "Operators.h"
#include "WindowDriver.h"
#include "frmeditmima.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// Password change: the list, the Enter order, the check order and what is stored.
class tst_frmeditmima : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others, so the locale is fixed by the time a window
    // is built.
    void initTestCase() { PinTestLocale(); }
    void openingState();
    // Qt Test pairs a slot with its _data namesake and runs it once per row; renaming one without
    // the other breaks the pair.
    void enterKeys_data();
    void enterKeys();
    void change_data();
    void change();
    void operatorGoneMeanwhileIsWrongPassword();
    void failedWriteStoresNothing();
    void failedReadIsShownBeforeAnyCheck();
    void cancelCloses();
};

namespace {

// Compared in full, punctuation included. Changed also tells change() which rows are successes.
const QString Changed = QStringLiteral("密码更新成功!");
const QString Mismatch = QStringLiteral("两次输入的密码不一致!");
const QString WrongOld = QStringLiteral("您输入的密码不正确!");

// The tests count on admin with password pw being in the shop already; 店员 becomes the second row.
struct Change : WindowDriver<frmeditmima> {
    Change()
    {
        // Added before open(), since openingState() expects the name in the list as soon as the
        // window shows.
        shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
        shop.ctx.session = {QStringLiteral("admin"), true};
        open();
    }
    // findText() gives -1 for a name that is not listed, and index -1 clears the choice. The rows
    // with an empty name rely on that.
    void choose(const QString& name) { list("cmbcaozuoyuan")->setCurrentIndex(list("cmbcaozuoyuan")->findText(name)); }
    // setText() replaces the whole text and moves no focus, so the values go in without touching
    // the Enter rules.
    void fill(const QString& old, const QString& fresh, const QString& confirm)
    {
        box("oldmima")->setText(old);
        box("newmima")->setText(fresh);
        box("queren")->setText(confirm);
    }
    // Reads the table directly, so a test sees what was stored and not what the window reports.
    QString digest(const QString& name)
    {
        return shop.scalar(QStringLiteral("select mima from admin where caozuoyuan = ?"), {name}).toString();
    }
};

} // namespace

void tst_frmeditmima::openingState()
{
    Change d;
    QCOMPARE(d.window().windowTitle(), QStringLiteral("密码修改"));
    QComboBox* names = d.list("cmbcaozuoyuan");
    QCOMPARE(names->count(), 2);
    QCOMPARE(names->itemText(0), QStringLiteral("admin"));
    QCOMPARE(names->itemText(1), QStringLiteral("店员"));
    // No operator is preselected; the "no operator chosen" row of change_data() covers pressing
    // the button in this state.
    QCOMPARE(names->currentIndex(), -1);
    QVERIFY(!names->isEditable());
    for (const char* name : {"oldmima", "newmima", "queren"})
        QCOMPARE(d.box(name)->echoMode(), QLineEdit::Password);
    QCOMPARE(d.get<QPushButton>("cmdok")->text(), QStringLiteral("确定"));
    QCOMPARE(d.get<QPushButton>("cmdcancel")->text(), QStringLiteral("取消"));
}

void tst_frmeditmima::enterKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed"); // for the list: the name chosen, empty for none
    QTest::addColumn<QString>("focus");
    // An empty control keeps the focus and a filled one passes it on: list, oldmima, newmima,
    // queren, cmdok.
    QTest::newRow("list, nothing chosen") << "cmbcaozuoyuan" << "" << "cmbcaozuoyuan";
    QTest::newRow("list, a name chosen") << "cmbcaozuoyuan" << "店员" << "oldmima";
    QTest::newRow("old password empty") << "oldmima" << "" << "oldmima";
    QTest::newRow("old password of blanks counts") << "oldmima" << "  " << "newmima";
    QTest::newRow("new password") << "newmima" << "n" << "queren";
    QTest::newRow("new password empty") << "newmima" << "" << "newmima";
    QTest::newRow("confirmation goes to the button") << "queren" << "n" << "cmdok";
    QTest::newRow("confirmation empty") << "queren" << "" << "queren";
}

void tst_frmeditmima::enterKeys()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, focus);
    Change d;
    // choose() sets the index but moves no focus, so the list needs the focus set separately;
    // type() does both for the boxes.
    if (control == u"cmbcaozuoyuan") {
        d.choose(typed);
        d.get(control)->setFocus();
    } else {
        d.type(control, typed);
    }
    d.enter(control);
    // Retries until the focus arrives, as it may move only after events are processed.
    QTRY_COMPARE(d.focused(), focus);
    QVERIFY(d.shop.dialogs.shown.isEmpty()); // Enter never presses the button
    QCOMPARE(d.digest("admin"), Md5Hex("pw"));
}

void tst_frmeditmima::change_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("signsIn"); // the password that signs the operator in afterwards
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QStringList>("keptBoxes"); // the boxes not cleared

    const QStringList none;
    QTest::newRow("right old password") << "admin" << "pw" << "neu" << "neu" << Changed << "neu" << "" << none;
    // Outer blanks are dropped before comparing: "  neu" and "neu " both become "neu", and " pw  "
    // matches pw.
    QTest::newRow("blanks around old and new") << "admin" << " pw  " << "  neu" << "neu " << Changed << "neu" << ""
                                               << none;
    QTest::newRow("another operator, Chinese") << "店员" << "中文密码" << "新密码" << "新密码" << Changed << "新密码"
                                               << "" << none;
    // An empty new password is accepted, and the operator then signs in with an empty one.
    QTest::newRow("empty new password") << "admin" << "pw" << "" << "" << Changed << "" << "" << none;
    QTest::newRow("wrong old password") << "admin" << "px" << "neu" << "neu" << WrongOld << "pw" << "oldmima"
                                        << QStringList{"newmima", "queren"};
    // Both checks would fail here, px being wrong and neu differing from neue. The single Mismatch
    // message fixes the order: confirmation first, old password second.
    QTest::newRow("mismatch reported before the old password") << "admin" << "px" << "neu" << "neue" << Mismatch
                                                               << "pw" << "queren" << QStringList{"oldmima", "newmima"};
    // Blanks inside the text count, so "n eu" is not "neu".
    QTest::newRow("mismatch inside the text") << "admin" << "pw" << "n eu" << "neu" << Mismatch << "pw" << "queren"
                                              << QStringList{"oldmima", "newmima"};
    QTest::newRow("letter case counts") << "admin" << "pw" << "neu" << "NEU" << Mismatch << "pw" << "queren"
                                        << QStringList{"oldmima", "newmima"};
    // With nobody chosen there is no password to match, and the answer is the same as for a wrong
    // one. change() then tests admin's sign-in to see that it was left alone.
    QTest::newRow("no operator chosen") << "" << "pw" << "neu" << "neu" << WrongOld << "pw" << "oldmima"
                                        << QStringList{"newmima", "queren"};
}

void tst_frmeditmima::change()
{
    QFETCH(QString, name);
    QFETCH(QString, old);
    QFETCH(QString, fresh);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, signsIn);
    QFETCH(QString, focus);
    QFETCH(QStringList, keptBoxes);
    Change d;
    d.choose(name);
    d.fill(old, fresh, confirm);
    d.click("cmdok");

    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    const auto& box = d.shop.dialogs.shown.first();
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QStringLiteral("信息提示"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    // An empty focus column means that the row makes no claim about the focus.
    if (!focus.isEmpty())
        QTRY_COMPARE(d.focused(), focus);
    // A box not listed in keptBoxes must be empty. A wrong old password clears oldmima alone, a
    // mismatch clears queren alone, and success clears all three. Kept text is compared as
    // entered, blanks included.
    QCOMPARE(d.text("oldmima"), keptBoxes.contains("oldmima") ? old : QString());
    QCOMPARE(d.text("newmima"), keptBoxes.contains("newmima") ? fresh : QString());
    QCOMPARE(d.text("queren"), keptBoxes.contains("queren") ? confirm : QString());

    // Sign-in compares as the login window does: the password less blanks.
    const QString who = name.isEmpty() ? QStringLiteral("admin") : name;
    QVERIFY(CheckCredentials(d.shop.db(), who, signsIn));
    // The old password must stop working too; checking the new one alone would not notice if both
    // were accepted.
    if (message == Changed) {
        QVERIFY(!CheckCredentials(d.shop.db(), who, old));
        QCOMPARE(d.list("cmbcaozuoyuan")->currentText(), name); // the same operator stays chosen
    }
    // Changing the password of 店员 must not switch the session to that operator.
    QCOMPARE(d.shop.ctx.session.operatorName, QStringLiteral("admin"));
    QVERIFY(d.window().isVisible());
}

void tst_frmeditmima::operatorGoneMeanwhileIsWrongPassword()
{
    Change d;
    d.choose(QStringLiteral("店员"));
    // Deleted after the list was filled, so the name is still chosen while its row is gone. The
    // old password given is the right one, which leaves the missing row as the cause.
    d.shop.db().exec(QStringLiteral("delete from admin where caozuoyuan = ?"), {QStringLiteral("店员")});
    d.fill(QStringLiteral("中文密码"), QStringLiteral("x"), QStringLiteral("x"));
    d.click("cmdok");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{WrongOld});
}

void tst_frmeditmima::failedWriteStoresNothing()
{
    Change d;
    // Refusing UPDATE alone lets the old password be read and checked, so the failure comes at the
    // write.
    d.shop.refuseWrites(QStringLiteral("admin"), QStringLiteral("UPDATE"));
    d.choose(QStringLiteral("admin"));
    d.fill(QStringLiteral("pw"), QStringLiteral("neu"), QStringLiteral("neu"));
    d.click("cmdok");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    // An engine error has its own title and no icon, unlike the window's 信息提示 boxes with their
    // exclamation mark.
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown.first().icon, MessageIcon::None);
    QCOMPARE(TestShop::engineText(d.shop.dialogs.shown.first().text), QStringLiteral("boom"));
    QCOMPARE(d.digest("admin"), Md5Hex("pw"));
    QVERIFY(d.window().isVisible());
    QCOMPARE(d.text("newmima"), QStringLiteral("neu")); // nothing was cleared: the operator can try again

    // The second click uses the boxes as the failure left them, so it succeeds only if their text
    // was kept.
    d.shop.allowWrites(QStringLiteral("admin"));
    d.click("cmdok");
    QCOMPARE(d.shop.dialogs.lastText(), Changed);
    QCOMPARE(d.digest("admin"), Md5Hex("neu"));
}

void tst_frmeditmima::failedReadIsShownBeforeAnyCheck()
{
    Change d;
    d.choose(QStringLiteral("admin"));
    // The old password is wrong and a differs from b, so either check would give its own message
    // if it ran before the read.
    d.fill(QStringLiteral("px"), QStringLiteral("a"), QStringLiteral("b"));
    // Renamed after open(), so that filling the list succeeds and the button's own read is what
    // fails.
    d.shop.db().exec(QStringLiteral("alter table admin rename to admin_gone"));
    d.click("cmdok");
    QCOMPARE(d.shop.dialogs.texts().size(), 1);
    QCOMPARE(TestShop::engineText(d.shop.dialogs.texts().first()), TestShop::missingTableText(QStringLiteral("admin")));
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.text("queren"), QStringLiteral("b"));
    QVERIFY(d.window().isVisible());
}

void tst_frmeditmima::cancelCloses()
{
    Change d;
    // A valid change, so the digest would differ if cancel stored anything.
    d.fill(QStringLiteral("pw"), QStringLiteral("neu"), QStringLiteral("neu"));
    d.click("cmdcancel");
    QVERIFY(!d.window().isVisible());
    QVERIFY(d.shop.dialogs.shown.isEmpty());
    QCOMPARE(d.digest("admin"), Md5Hex("pw"));
}

// The Q_OBJECT class lives in a .cpp, so its moc output has to be included here, after the class.
QTEST_MAIN(tst_frmeditmima)
#include "tst_frmeditmima.moc"
