/*
 * Checks the sign-in window by what it leaves behind: the dialog result, the session in shop.ctx,
 * the recorded messages and the text in its boxes. LoginFixture sets the home page address and
 * adds the operators, then opens the window, as the window must find both in place. Tests that
 * need the admin table empty or gone at opening use a plain WindowDriver and change the table
 * before open(). An empty operatorName in the session stands for nobody signed in.
 */
#include "Md5Hex.h"
#include "WindowDriver.h"
#include "frmlogin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Signing in: the operator list, the key rules, the digest check and every way of ending.
class tst_frmlogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void listShowsOperatorsInTableOrder();
    void signIn_data();
    void signIn();
    void failedSignInClearsPasswordOnly();
    void enterKeys();
    void quitQuestion_data();
    void quitQuestion();
    void closeBoxEndsWithoutSignIn();
    void emptyOperatorListFails();
    void operatorGoneMeanwhileFails();
    void engineFailureIsShownAndWindowStays();
    void homePageLinkOpensBrowser();
    void homePageLinkHiddenWithoutAddress_data();
    void homePageLinkHiddenWithoutAddress();
};

namespace {

// The login window over a shop with a second, plain operator.
struct LoginFixture : WindowDriver<frmlogin> {
    // Both pointers belong to the window. They hold as long as the fixture's window does, so a
    // second open() would leave them dangling.
    QComboBox* names;
    QLineEdit* password;

    // Further operators follow admin and 店员 in the order given, all with the password pw.
    explicit LoginFixture(const QStringList& moreOperators = {},
                          const QString& homePage = QStringLiteral("https://shop.example/"))
    {
        // Set before open(), because the link tests look at its visibility straight after the
        // window shows.
        shop.ctx.settings.homePageAddress = homePage;
        shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
        for (const QString& name : moreOperators)
            shop.addOperator(name, QStringLiteral("pw"), false);
        open();
        // The children exist only once open() has built the window, so they cannot be looked up in
        // an initializer list.
        names = list("cmbcaozuoyuan");
        password = box("txtpassword");
    }
    void choose(const QString& name) { names->setCurrentIndex(names->findText(name)); }
};

} // namespace

void tst_frmlogin::listShowsOperatorsInTableOrder()
{
    // Added in an order that is not alphabetical, so a list sorted by name would differ.
    LoginFixture f({QStringLiteral("zhang"), QStringLiteral("bai")});
    QStringList shown;
    for (int i = 0; i < f.names->count(); ++i)
        shown << f.names->itemText(i);
    QCOMPARE(shown, (QStringList{"admin", "店员", "zhang", "bai"}));
    // The first operator is preselected, which is why enterKeys() can sign in as admin without
    // choosing a name.
    QCOMPARE(f.names->currentIndex(), 0);
    QVERIFY(!f.names->isEditable());
    QCOMPARE(f.password->echoMode(), QLineEdit::Password);
    QTRY_VERIFY(f.names->hasFocus());
}

void tst_frmlogin::signIn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << "admin" << "pw" << true << true;
    QTest::newRow("plain operator, Chinese password") << "店员" << "中文密码" << true << false;
    QTest::newRow("blanks around the password") << "admin" << "  pw  " << true << true;
    // Ordinary blanks are stripped, but a full-width space and a tab belong to the password.
    // QString::trimmed() would strip those as well and turn this row and the next into successes.
    QTest::newRow("a full-width space is typed, not a blank") << "admin" << "pw\u3000" << false << false;
    QTest::newRow("a tab is typed, not a blank") << "admin" << "\tpw" << false << false;
    QTest::newRow("wrong password") << "admin" << "pw2" << false << false;
    // The password pw is right for admin, so this row fails only if the check is tied to the
    // chosen name.
    QTest::newRow("password of another operator") << "店员" << "pw" << false << false;
    QTest::newRow("letter case counts") << "admin" << "PW" << false << false;
    // The button reports an empty password like a wrong one, whereas Enter in a blank box does
    // nothing, as enterKeys() shows.
    QTest::newRow("empty password") << "admin" << "" << false << false;
}

void tst_frmlogin::signIn()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, succeeds);
    QFETCH(bool, admin);
    LoginFixture f;
    f.choose(name);
    f.password->setText(typed);
    f.click("cmdlogin");
    // Success is announced too, so one message is expected either way.
    QCOMPARE(f.shop.dialogs.shown.size(), 1);
    const auto& box = f.shop.dialogs.shown.first();
    QCOMPARE(box.title, QStringLiteral("信息提示"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.text, succeeds ? QStringLiteral("系统登陆成功!") : QStringLiteral("密码或管理权限有错误,请重新输入!"));
    // Rejected is also the result a QDialog starts with, so the visibility check that follows is
    // needed to tell a refused sign-in from a closed window.
    QCOMPARE(f.window().result(), succeeds ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(f.window().isVisible(), !succeeds);
    QCOMPARE(f.shop.ctx.session.operatorName, succeeds ? name : QString());
    QCOMPARE(f.shop.ctx.session.isAdmin, admin);
    // The expected key is read from the table, not written as a number, so the test does not
    // depend on how rows are numbered. After a refusal the session's key must still be 0.
    const QVariant key = f.shop.scalar(QStringLiteral("select ID from admin where caozuoyuan = ?"), {name});
    QCOMPARE(f.shop.ctx.session.operatorId, succeeds ? key.toLongLong() : 0);
}

void tst_frmlogin::failedSignInClearsPasswordOnly()
{
    LoginFixture f;
    // The second entry is chosen so that a list falling back to its first entry would be noticed.
    f.choose(QStringLiteral("店员"));
    f.password->setText(QStringLiteral("wrong"));
    f.click("cmdlogin");
    QCOMPARE(f.password->text(), QString());
    QTRY_VERIFY(f.password->hasFocus());
    QCOMPARE(f.names->currentText(), QStringLiteral("店员"));
}

void tst_frmlogin::enterKeys()
{
    LoginFixture f;
    f.names->setFocus();
    QTest::keyClick(f.names, Qt::Key_Return);
    QTRY_VERIFY(f.password->hasFocus());
    QCOMPARE(f.shop.dialogs.shown.size(), 0);

    // Three blanks count as no password for the Enter key: no message, and the window stays.
    f.password->setText(QStringLiteral("   "));
    QTest::keyClick(f.password, Qt::Key_Return); // blank: nothing happens
    QCOMPARE(f.shop.dialogs.shown.size(), 0);
    QVERIFY(f.window().isVisible());

    // keyClicks() adds to what the box holds, so the blanks must go first.
    f.password->clear();
    QTest::keyClicks(f.password, QStringLiteral("pw"));
    // Key_Enter is the keypad key and Key_Return the main one; both have to sign in.
    QTest::keyClick(f.password, Qt::Key_Enter);
    QCOMPARE(f.shop.dialogs.lastText(), QStringLiteral("系统登陆成功!"));
    QCOMPARE(f.window().result(), int(QDialog::Accepted));
}

void tst_frmlogin::quitQuestion_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("ends");
    QTest::newRow("yes ends the program") << Answer::Yes << true;
    QTest::newRow("no goes back") << Answer::No << false;
}

void tst_frmlogin::quitQuestion()
{
    QFETCH(Answer, answer);
    QFETCH(bool, ends);
    LoginFixture f;
    f.password->setText(QStringLiteral("half typed"));
    // Queued before the click, because the question is asked and answered while the click is
    // handled.
    f.shop.dialogs.answers << answer;
    f.click("cmdclose");
    const auto& box = f.shop.dialogs.shown.first();
    QCOMPARE(box.text, QStringLiteral("退出登陆将导致不能进入系统,您确定吗?"));
    QCOMPARE(box.icon, MessageIcon::Question);
    QCOMPARE(box.buttons, MessageButtons::YesNo);
    QCOMPARE(f.window().isVisible(), !ends);
    // The half-typed password survives both answers, so going back loses no input.
    QCOMPARE(f.password->text(), QStringLiteral("half typed"));
    QVERIFY(f.shop.ctx.session.operatorName.isEmpty());
}

void tst_frmlogin::closeBoxEndsWithoutSignIn()
{
    LoginFixture f;
    // The right password is in the box, so a sign-in set off by Esc or by closing would show in
    // the session.
    f.password->setText(QStringLiteral("pw"));
    // A QDialog rejects on Esc by default, so this line fails if the window stops intercepting the
    // key.
    QTest::keyClick(&f.window(), Qt::Key_Escape); // Esc alone does not end the program
    QVERIFY(f.window().isVisible());
    // Closing the window asks nothing, unlike cmdclose, which puts the question first.
    f.window().close();
    QVERIFY(!f.window().isVisible());
    QCOMPARE(f.window().result(), int(QDialog::Rejected));
    QVERIFY(f.shop.dialogs.shown.isEmpty());
    QVERIFY(f.shop.ctx.session.operatorName.isEmpty());
}

void tst_frmlogin::emptyOperatorListFails()
{
    // LoginFixture opens in its constructor, too late to empty the table beforehand.
    WindowDriver<frmlogin> d;
    d.shop.db().exec(QStringLiteral("delete from admin"));
    d.open();
    QCOMPARE(d.list("cmbcaozuoyuan")->count(), 0);
    d.box("txtpassword")->setText(QStringLiteral("pw"));
    d.click("cmdlogin");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{"密码或管理权限有错误,请重新输入!"});
    QVERIFY(d.window().isVisible());
}

void tst_frmlogin::operatorGoneMeanwhileFails()
{
    LoginFixture f;
    f.choose(QStringLiteral("店员"));
    // The name stays in the list already filled while its row is gone. The password is the one the
    // row had, so the refusal shows that the table is read again at sign-in.
    f.shop.db().exec(QStringLiteral("delete from admin where caozuoyuan = ?"), {QStringLiteral("店员")});
    f.password->setText(QStringLiteral("中文密码"));
    f.click("cmdlogin");
    QCOMPARE(f.shop.dialogs.texts(), QStringList{"密码或管理权限有错误,请重新输入!"});
}

void tst_frmlogin::engineFailureIsShownAndWindowStays()
{
    WindowDriver<frmlogin> d;
    // Renamed before open(), so filling the list fails first and signing in fails later, each with
    // its own message.
    d.shop.db().exec(QStringLiteral("alter table admin rename to admin_gone"));
    d.open();
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown.first().icon, MessageIcon::None);
    QCOMPARE(TestShop::engineText(d.shop.dialogs.shown.first().text), TestShop::missingTableText(QStringLiteral("admin")));
    d.box("txtpassword")->setText(QStringLiteral("pw"));
    d.click("cmdlogin");
    QCOMPARE(d.shop.dialogs.shown.size(), 2);
    QCOMPARE(d.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    QVERIFY(d.window().isVisible());
    // A read that failed says nothing about the password, so the box is not cleared as it is after
    // a refusal.
    QCOMPARE(d.text("txtpassword"), QStringLiteral("pw"));
}

void tst_frmlogin::homePageLinkOpensBrowser()
{
    LoginFixture f;
    QWidget* link = f.window().findChild<QWidget*>("Label5");
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(f.shop.launcher.opened, QStringList{f.shop.ctx.settings.homePageAddress});
    // Makes the next launch fail. The first click showed no message, so the count of one below
    // belongs to the second.
    f.shop.launcher.works = false;
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(f.shop.dialogs.shown.size(), 1); // reported, and the window goes on
    QVERIFY(f.window().isVisible());
}

void tst_frmlogin::homePageLinkHiddenWithoutAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shown");
    QTest::newRow("address") << "https://shop.example/" << true;
    QTest::newRow("none") << "" << false;
    // An address of blanks counts as none.
    QTest::newRow("blanks") << "  " << false;
}

void tst_frmlogin::homePageLinkHiddenWithoutAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, shown);
    LoginFixture f({}, address);
    // Both labels appear and vanish together. isVisible() is also false inside a hidden window, so
    // the row with an address is what gives the two hidden rows their meaning.
    QCOMPARE(f.window().findChild<QWidget*>("Label4")->isVisible(), shown);
    QCOMPARE(f.window().findChild<QWidget*>("Label5")->isVisible(), shown);
}

QTEST_MAIN(tst_frmlogin)
#include "tst_frmlogin.moc"
