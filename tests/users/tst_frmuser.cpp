/*
 * Drives the user administration window and compares three views of the same operators: the grid,
 * the input boxes and the admin table. The Users fixture adds a second operator, signs admin in
 * and opens the window; its helpers click grid rows, run a rename and read the table past the
 * window. The window moves between a locked state, an add state with all boxes open and an edit
 * state with name and flag open, and a grid click brings it back to locked. Two tests build the
 * shop themselves, one to go through the main window and one to break the table before the window
 * exists.
 */
#include "GridReaders.h"
#include "Md5Hex.h"
#include "ModalWindows.h"
#include "Openers.h"
#include "Operators.h"
#include "ResultGrid.h"
#include "Text.h"
#include "WindowDriver.h"
#include "frmmain.h"
#include "frmuser.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// User administration: the list, the input states, the add checks in their order, edit,
// delete and its guard.
class tst_frmuser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void openingState();
    void firstAddOpensBoxesAndAsksForName();
    void add_data();
    void add();
    void enterKeys_data();
    void enterKeys();
    void gridClickPicksOperatorAndLocks();
    void editRightAfterOpeningAsksForOperator();
    void edit_data();
    void edit();
    void clearingOwnFlagKeepsTheSignInsRights();
    void deleteOperator_data();
    void deleteOperator();
    void deleteAfterRenamesGoesByTheAccount_data();
    void deleteAfterRenamesGoesByTheAccount();
    void failedAddStoresNothing();
    void failedDeleteKeepsRow();
    void failedListLeavesWindowUsable();
};

namespace {

// Compared character by character. The first four use full-width commas and stops, the three edit
// messages below them ASCII marks, so the punctuation must not be evened out.
const QString NameMissing = QStringLiteral("用户名不能为空，请输入用户名。");
const QString PasswordMissing = QStringLiteral("密码不能为空，请输入密码。");
const QString PasswordsDiffer = QStringLiteral("您两次输入的密码不一致，请输入密码。");
const QString PasswordTooLong = QStringLiteral("密码要求输入1-16个字符，您的密码输入太长，请输入密码。");
const QString Edited = QStringLiteral("修改成功!");
const QString PickOperator = QStringLiteral("请选择要修改的用户!");
const QString NameTaken = QStringLiteral("用户名有重复,请重新输入!");
// The four input controls, locked when the window opens. Adding opens them all, editing just the
// first and the last.
const QStringList Boxes = {"txtName", "txtPass", "txtRPass", "chkifguanli"};

struct Users : WindowDriver<frmuser> {
    Users()
    {
        shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
        // Signed in before the window opens, as the delete guard needs to know whose account is in
        // use.
        shop.signIn(QStringLiteral("admin"));
        open();
    }
    ResultGrid* grid() { return get<ResultGrid>("Grid1"); }
    QCheckBox* flag() { return get<QCheckBox>("chkifguanli"); }
    // The grid as the operator sees it, header row first, a row a line.
    QStringList gridLines() { return GridLines(*grid()); }
    // Rows count as currentRow() does, with the header as row 0, so the model's row is one less:
    // clickRow(2) clicks model row 1, which is 店员. The click goes to the viewport, whose
    // coordinates visualRect() returns.
    void clickRow(int row)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row - 1, 1));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Leaves the window in the edit state. The next clickRow() ends that state and brings cmdedit
    // back, so calls can follow one another.
    void rename(int row, const QString& name)
    {
        clickRow(row);
        click("cmdedit");
        retype("txtName", name);
        click("cmdqueren");
    }
    // Not the opposite of boxesLocked(): with some boxes open and some locked both return false,
    // so a half-switched state fails either check.
    bool boxesOpen(const QStringList& names)
    {
        for (const QString& name : names)
            if (!get(name)->isEnabled())
                return false;
        return true;
    }
    bool boxesLocked(const QStringList& names)
    {
        for (const QString& name : names)
            if (get(name)->isEnabled())
                return false;
        return true;
    }
    // The operators as stored: name and flag, in table order.
    QStringList stored()
    {
        // Ordered by key, so an added operator comes last and a renamed one keeps its place. An
        // administrator is marked with a star: "admin*".
        const ResultSet rs = shop.db().query(QStringLiteral("select caozuoyuan, isguanli from admin order by ID"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, "caozuoyuan") + (rs.value(r, "isguanli").toBool() ? "*" : "");
        return out;
    }
    // In the same order as stored(), so lists taken before and after an edit line up even when a
    // name changed.
    QStringList digests()
    {
        const ResultSet rs = shop.db().query(QStringLiteral("select mima from admin order by ID"));
        QStringList out;
        for (int r = 0; r < rs.recordCount(); ++r)
            out << rs.text(r, "mima");
        return out;
    }
    QString digest(const QString& name)
    {
        return shop.scalar(QStringLiteral("select mima from admin where caozuoyuan = ?"), {name}).toString();
    }
};

} // namespace

void tst_frmuser::openingState()
{
    Users d;
    QCOMPARE(d.window().windowTitle(), QStringLiteral("用户管理"));
    // The password column shows six stars whatever the length, here for both a two-letter and a
    // four-character password.
    QCOMPARE(d.gridLines(), (QStringList{"用户名|密码|权限", "admin|******|管理员", "店员|******|操作员"}));
    // Row 1 is current from the start, yet confirming an edit from here still asks for an
    // operator, as editRightAfterOpeningAsksForOperator() shows.
    QCOMPARE(d.grid()->currentRow(), 1);
    QVERIFY(d.boxesLocked(Boxes));
    // cmdedit and cmdqueren take turns: one is visible while the other is hidden.
    QVERIFY(d.get<QPushButton>("cmdedit")->isVisible());
    QVERIFY(!d.get<QPushButton>("cmdqueren")->isVisible());
    // The boxes take 20 characters although a password may have 16, so one of 17 can be typed in
    // full and reach the length check.
    for (const char* name : {"txtName", "txtPass", "txtRPass"})
        QCOMPARE(d.box(name)->maxLength(), 20);
    QCOMPARE(d.box("txtName")->echoMode(), QLineEdit::Normal);
    QCOMPARE(d.box("txtPass")->echoMode(), QLineEdit::Password);
    QCOMPARE(d.box("txtRPass")->echoMode(), QLineEdit::Password);
    QCOMPARE(d.flag()->text(), QStringLiteral("是否是管理员"));
}

void tst_frmuser::firstAddOpensBoxesAndAsksForName()
{
    Users d;
    // One click does two things: it opens the locked boxes and already runs the add checks, which
    // stop at the empty name.
    d.click("cmdAdd");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    const auto& box = d.shop.dialogs.shown.first();
    QCOMPARE(box.text, NameMissing);
    QCOMPARE(box.title, QStringLiteral("提示信息"));
    QCOMPARE(box.icon, MessageIcon::Exclamation);
    QCOMPARE(box.buttons, MessageButtons::Ok);
    QVERIFY(d.boxesOpen(Boxes));
    QTRY_COMPARE(d.focused(), QStringLiteral("txtName"));
}

void tst_frmuser::add_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("repeat");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("message"); // empty: added, without a message
    QTest::addColumn<QString>("focus");

    // The limit from both sides: a to p is 16 letters and accepted, with q it is 17 and refused.
    const QString p16 = QStringLiteral("abcdefghijklmnop");
    const QString p17 = p16 + u'q';
    QTest::newRow("operator") << "小李" << "pw2" << "pw2" << false << "" << "";
    QTest::newRow("administrator") << "boss" << "pw2" << "pw2" << true << "" << "";
    QTest::newRow("blanks around name and password") << "  小李 " << " pw2  " << " pw2  " << false << "" << "";
    // Emptiness is judged on the password as typed, so three blanks pass, although the digest is
    // taken of the trimmed text.
    QTest::newRow("password of blanks") << "小李" << "   " << "   " << false << "" << "";
    QTest::newRow("16 characters") << "小李" << p16 << p16 << false << "" << "";
    // The refusals below pin the order of the checks: name missing, password empty, the two
    // differ, too long, name taken. Rows with two faults expect the earlier one's message.
    QTest::newRow("name of blanks") << "   " << "pw2" << "pw2" << false << NameMissing << "txtName";
    QTest::newRow("name before password") << "" << "" << "x" << false << NameMissing << "txtName";
    QTest::newRow("empty password") << "小李" << "" << "" << false << PasswordMissing << "txtPass";
    // The two passwords are compared as typed, before any trimming, so one trailing blank makes
    // them differ.
    QTest::newRow("differ by a trailing blank") << "小李" << "pw2" << "pw2 " << false << PasswordsDiffer << "txtPass";
    // 17 against 16 characters breaks two rules, and the difference is reported.
    QTest::newRow("differ before too long") << "小李" << p17 << p16 << false << PasswordsDiffer << "txtPass";
    QTest::newRow("17 characters") << "小李" << p17 << p17 << false << PasswordTooLong << "txtPass";
    // The name is taken as well, but the length is checked before the table is searched.
    QTest::newRow("too long before the name is looked up") << "店员" << p17 << p17 << false << PasswordTooLong
                                                             << "txtPass";
    // The message quotes the name without its blanks, so trimming comes before the lookup.
    QTest::newRow("existing name with blanks")
        << " 店员  " << "pw2" << "pw2" << false << "已经存在用户名[店员]，请重新输入。" << "txtName";
    // Names are matched without regard to case, while the message quotes the name as it was typed.
    QTest::newRow("existing name in other letters' case")
        << "ADMIN" << "pw2" << "pw2" << false << "已经存在用户名[ADMIN]，请重新输入。" << "txtName";
}

void tst_frmuser::add()
{
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, repeat);
    QFETCH(bool, admin);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Users d;
    // Opens the boxes. The message about the missing name that comes with it is dropped, so that
    // the checks below see the second click alone.
    d.click("cmdAdd");
    d.shop.dialogs.shown.clear();
    d.type("txtName", name);
    d.type("txtPass", pass);
    d.type("txtRPass", repeat);
    d.flag()->setChecked(admin);
    d.click("cmdAdd");

    // The boxes stay open whether the operator was added or refused, ready for the next entry.
    QVERIFY(d.boxesOpen(Boxes));
    QCOMPARE(d.flag()->isChecked(), admin);
    if (!message.isEmpty()) {
        QCOMPARE(d.shop.dialogs.texts(), QStringList{message});
        QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("提示信息"));
        QTRY_COMPARE(d.focused(), focus);
        // A refusal must leave the table with the two operators it started with.
        QCOMPARE(d.stored(), (QStringList{"admin*", "店员"}));
        QCOMPARE(d.text("txtPass"), pass); // a refusal clears nothing
        return;
    }
    QVERIFY(d.shop.dialogs.shown.isEmpty());
    const QString trimmed = TrimBlanks(name);
    // For "  小李 " without the flag this expects 小李 as the last entry and, in the grid,
    // 小李|******|操作员.
    QCOMPARE(d.stored(), (QStringList{"admin*", "店员", trimmed + (admin ? "*" : "")}));
    QCOMPARE(d.gridLines().last(), trimmed + "|******|" + (admin ? "管理员" : "操作员"));
    QCOMPARE(d.digest(trimmed), Md5Hex(TrimBlanks(pass)));
    // Signs in with or without the blanks typed around the password.
    QVERIFY(CheckCredentials(d.shop.db(), trimmed, pass));
    QVERIFY(CheckCredentials(d.shop.db(), trimmed, TrimBlanks(pass)));
    // An accepted entry empties the three text boxes, but the flag keeps its state, as checked
    // above.
    for (const char* box : {"txtName", "txtPass", "txtRPass"})
        QCOMPARE(d.text(box), QString());
}

void tst_frmuser::enterKeys_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("focus");
    QTest::newRow("name") << "txtName" << "小李" << "txtPass";
    QTest::newRow("password") << "txtPass" << "x" << "txtRPass";
    QTest::newRow("repeat") << "txtRPass" << "x" << "chkifguanli";
    QTest::newRow("empty name") << "txtName" << "" << "txtName";
    QTest::newRow("name of blanks") << "txtName" << "  " << "txtName";
    // Enter is stricter than the add button: blanks hold the focus here, yet add_data() has a
    // password of blanks accepted.
    QTest::newRow("password of blanks") << "txtPass" << "  " << "txtPass";
}

void tst_frmuser::enterKeys()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, focus);
    Users d;
    // The boxes are locked until the first add, so they could not take the focus or the keys
    // before it.
    d.click("cmdAdd");
    d.shop.dialogs.shown.clear();
    d.type(box, typed);
    d.enter(box);
    QTRY_COMPARE(d.focused(), focus);
    QVERIFY(d.shop.dialogs.shown.isEmpty());
    // Still the two operators: Enter moves the focus and adds nobody.
    QCOMPARE(d.stored().size(), 2);
}

void tst_frmuser::gridClickPicksOperatorAndLocks()
{
    Users d;
    // Goes through add and edit first, so that the grid click has open boxes to lock and a visible
    // cmdqueren to hide.
    d.click("cmdAdd");
    d.type("txtPass", "half");
    d.click("cmdedit");
    d.clickRow(2);
    QCOMPARE(d.grid()->currentRow(), 2);
    QCOMPARE(d.text("txtName"), QStringLiteral("店员"));
    QVERIFY(!d.flag()->isChecked());
    QVERIFY(d.boxesLocked(Boxes));
    QVERIFY(d.get<QPushButton>("cmdedit")->isVisible());
    QVERIFY(!d.get<QPushButton>("cmdqueren")->isVisible());
    QCOMPARE(d.text("txtPass"), QStringLiteral("half")); // the password boxes are not touched
    // The second pick turns the flag on again, so both directions of filling it are covered.
    d.clickRow(1);
    QCOMPARE(d.text("txtName"), QStringLiteral("admin"));
    QVERIFY(d.flag()->isChecked());
}

void tst_frmuser::editRightAfterOpeningAsksForOperator()
{
    Users d;
    d.click("cmdedit");
    QVERIFY(!d.get<QPushButton>("cmdedit")->isVisible());
    QVERIFY(d.get<QPushButton>("cmdqueren")->isVisible());
    // Editing opens the name and the flag. The password boxes stay locked, since an edit leaves
    // passwords alone.
    QVERIFY(d.boxesOpen({"txtName", "chkifguanli"}));
    QVERIFY(d.boxesLocked({"txtPass", "txtRPass"}));
    QTRY_COMPARE(d.focused(), QStringLiteral("txtName"));
    d.click("cmdqueren");
    QCOMPARE(d.shop.dialogs.texts(), QStringList{PickOperator});
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("信息提示"));
    QCOMPARE(d.stored(), (QStringList{"admin*", "店员"}));
}

void tst_frmuser::edit_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("rename") << 2 << "小李" << false << Edited << QStringList{"admin*", "小李"};
    QTest::newRow("rename, blanks around") << 2 << "  小李 " << false << Edited << QStringList{"admin*", "小李"};
    // The unchanged name must not count as taken by its own row.
    QTest::newRow("only the flag") << 2 << "店员" << true << Edited << QStringList{"admin*", "店员*"};
    // Names match without regard to case, so the lookup has to leave out the edited row, or admin
    // could not become Admin.
    QTest::newRow("own name in other letters' case") << 1 << "Admin" << true << Edited << QStringList{"Admin*", "店员"};
    QTest::newRow("name of another operator") << 2 << "admin" << false << NameTaken << QStringList{"admin*", "店员"};
    // The flag is set too, and the table still shows 店员 without a star: a refused name holds back
    // the whole edit.
    QTest::newRow("another's name in other case") << 2 << "ADMIN" << true << NameTaken << QStringList{"admin*", "店员"};
    // A blank name gets the same message as no operator picked, and the flag is not stored either.
    QTest::newRow("name of blanks") << 2 << "   " << true << PickOperator << QStringList{"admin*", "店员"};
}

void tst_frmuser::edit()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(bool, admin);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    Users d;
    // Taken before the edit, because a rename would make a lookup by name miss the row.
    const QStringList digestsBefore = d.digests();
    d.clickRow(row);
    d.click("cmdedit");
    d.retype("txtName", name);
    d.flag()->setChecked(admin);
    d.click("cmdqueren");

    QCOMPARE(d.shop.dialogs.texts(), QStringList{message});
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("信息提示"));
    QCOMPARE(d.stored(), stored);
    QCOMPARE(d.digests(), digestsBefore); // passwords are not changed here
    QStringList lines;
    // Builds the expected grid from the stored list: "admin*" loses its star and becomes
    // admin|******|管理员, a name without a star gets 操作员.
    for (const QString& s : stored)
        lines << (s.endsWith(u'*') ? s.chopped(1) + "|******|管理员" : s + "|******|操作员");
    // mid(1) leaves out the header line.
    QCOMPARE(d.gridLines().mid(1), lines);
    // The edit state lasts until the next grid click.
    QVERIFY(d.get<QPushButton>("cmdqueren")->isVisible());
    QVERIFY(d.boxesOpen({"txtName", "chkifguanli"}));
    // Holds also for the row that renames admin to Admin: the session keeps the name used at
    // sign-in.
    QCOMPARE(d.shop.ctx.session.operatorName, QStringLiteral("admin"));
}

// Renaming or demoting the signed-in operator changes only the table: the sign-in's name
// and rights hold, in the main window too, until the next sign-in or switch.
void tst_frmuser::clearingOwnFlagKeepsTheSignInsRights()
{
    TestShop shop;
    shop.addOperator(QStringLiteral("店员"), QStringLiteral("中文密码"), false);
    shop.ctx.session = {QStringLiteral("admin"), true};
    // Built after the session is set, since its entries and its operator label depend on who is
    // signed in.
    frmmain main(shop.ctx, ShopWindows(shop.ctx));
    main.RefreshOperatorDisplay();
    main.show();
    bool drove = false;
    // The handler has to be in place before trigger() opens the window, and it closes the window
    // itself so that the modal call can end.
    WhenModalOpens<frmuser>([&](frmuser& window) {
        QTest::mouseClick(window.findChild<QPushButton*>("cmdedit"), Qt::LeftButton);
        window.findChild<QLineEdit*>("txtName")->setText(QStringLiteral("boss"));
        window.findChild<QCheckBox*>("chkifguanli")->setChecked(false);
        QTest::mouseClick(window.findChild<QPushButton*>("cmdqueren"), Qt::LeftButton);
        drove = true;
        window.close();
    });
    main.entry(MenuEntry::UserAdmin)->trigger();
    // Shows that the handler ran to its last step, so the checks below are about an edit that took
    // place.
    QVERIFY(drove);
    QCOMPARE(shop.dialogs.texts(), QStringList{Edited});
    // Looked up by the new name, so this covers the rename and the cleared flag together.
    QCOMPARE(shop.scalar(QStringLiteral("select isguanli from admin where caozuoyuan = 'boss'")).toBool(), false);
    QCOMPARE(shop.ctx.session.operatorName, QStringLiteral("admin"));
    QVERIFY(shop.ctx.session.isAdmin);
    // The rights come from the session, so the administrator's entries stay enabled although the
    // table now says otherwise. The message names the entry that fails.
    for (const QString& entry : AdminEntries)
        QVERIFY2(main.entry(entry)->isEnabled(), qPrintable(entry));
    QCOMPARE(main.findChild<QLabel*>("lblxianshi")->text(), QStringLiteral("admin"));
}

void tst_frmuser::deleteOperator_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("stored");
    // The guard refuses without asking, so the queued Yes is not used and the refusal is the one
    // message.
    QTest::newRow("the signed-in operator")
        << 1 << Answer::Yes << QStringList{"当前登陆用户不能删除!"} << QStringList{"admin*", "店员"};
    QTest::newRow("another, yes") << 2 << Answer::Yes << QStringList{"您确实要删除用户[店员]吗？"}
                                  << QStringList{"admin*"};
    QTest::newRow("another, no") << 2 << Answer::No << QStringList{"您确实要删除用户[店员]吗？"}
                                 << QStringList{"admin*", "店员"};
}

void tst_frmuser::deleteOperator()
{
    QFETCH(int, row);
    QFETCH(Answer, answer);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, stored);
    Users d;
    d.clickRow(row);
    d.shop.dialogs.answers << answer;
    d.click("cmdDel");
    QCOMPARE(d.shop.dialogs.texts(), texts);
    const auto& box = d.shop.dialogs.shown.first();
    // Row 1 is the signed-in admin and gets a notice; row 2 gets a question, with another title,
    // icon and buttons.
    const bool question = row != 1;
    QCOMPARE(box.title, question ? QStringLiteral("警告") : QStringLiteral("信息提示"));
    QCOMPARE(box.icon, question ? MessageIcon::Question : MessageIcon::Exclamation);
    QCOMPARE(box.buttons, question ? MessageButtons::YesNo : MessageButtons::Ok);
    QCOMPARE(d.stored(), stored);
    // The grid counts its header, so one operator left means two rows.
    QCOMPARE(d.grid()->rows(), stored.size() + 1); // removed in place
    QCOMPARE(d.text("txtName"), row == 1 ? QStringLiteral("admin") : QStringLiteral("店员")); // boxes keep their text
}

void tst_frmuser::deleteAfterRenamesGoesByTheAccount_data()
{
    QTest::addColumn<QStringList>("renames"); // the names rows 1 and 2 get, in turn
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("stored");
    // The empty second name means that row 2 is not renamed. Deleting boss is still refused, so
    // the guard does not compare names.
    QTest::newRow("the signed-in account renamed")
        << QStringList{"boss", ""} << 1 << QStringList{Edited, "当前登陆用户不能删除!"} << QStringList{"boss*", "店员"};
    // The order matters: row 1 has to give up admin before row 2 can take it, or the second rename
    // would be refused as a duplicate. Row 2 may then be deleted although it bears the name the
    // session holds.
    QTest::newRow("another given the signed-in's old name")
        << QStringList{"boss", "admin"} << 2 << QStringList{Edited, Edited, "您确实要删除用户[admin]吗？"}
        << QStringList{"boss*"};
}

// The signed-in account is known by its key, whatever it or the others are called now.
void tst_frmuser::deleteAfterRenamesGoesByTheAccount()
{
    QFETCH(QStringList, renames);
    QFETCH(int, deleted);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, stored);
    Users d;
    // Grid rows start at 1 and the list at 0, hence the row - 1.
    for (int row = 1; row <= renames.size(); ++row)
        if (!renames[row - 1].isEmpty())
            d.rename(row, renames[row - 1]);
    d.clickRow(deleted);
    // No answer is queued here, and the expected table lacks the deleted row, so the test counts
    // on an unanswered question being taken as Yes.
    d.click("cmdDel");
    QCOMPARE(d.shop.dialogs.texts(), texts);
    QCOMPARE(d.stored(), stored);
}

void tst_frmuser::failedAddStoresNothing()
{
    Users d;
    // May be set this early because the first click on cmdAdd stops at the missing name and never
    // reaches the INSERT.
    d.shop.refuseWrites(QStringLiteral("admin"), QStringLiteral("INSERT"));
    d.click("cmdAdd");
    d.type("txtName", "小李");
    d.type("txtPass", "pw2");
    d.type("txtRPass", "pw2");
    // Drops the message about the missing name, so that the count below is that of the failed
    // write.
    d.shop.dialogs.shown.clear();
    d.click("cmdAdd");
    QCOMPARE(d.shop.dialogs.shown.size(), 1);
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown.first().icon, MessageIcon::None);
    QCOMPARE(TestShop::engineText(d.shop.dialogs.shown.first().text), QStringLiteral("boom"));
    QCOMPARE(d.stored(), (QStringList{"admin*", "店员"}));
    // The header and the two operators: the grid must not show a row that the table refused.
    QCOMPARE(d.grid()->rows(), 3);
    // The entry stays in its box, so the operator can try again without typing it anew.
    QCOMPARE(d.text("txtName"), QStringLiteral("小李"));
}

void tst_frmuser::failedDeleteKeepsRow()
{
    Users d;
    d.shop.refuseWrites(QStringLiteral("admin"), QStringLiteral("DELETE"));
    d.clickRow(2);
    d.click("cmdDel");
    // The question comes first and the engine's error second, so the delete is tried only after
    // the answer.
    QCOMPARE(d.shop.dialogs.texts().size(), 2);
    QCOMPARE(d.shop.dialogs.texts()[0], QStringLiteral("您确实要删除用户[店员]吗？"));
    QCOMPARE(TestShop::engineText(d.shop.dialogs.texts()[1]), QStringLiteral("boom"));
    QCOMPARE(d.shop.dialogs.shown.last().title, QStringLiteral("Kestrova"));
    // The row may leave the grid only once the table has let it go; otherwise the two would
    // disagree here.
    QCOMPARE(d.grid()->rows(), 3);
    QCOMPARE(d.stored(), (QStringList{"admin*", "店员"}));
}

void tst_frmuser::failedListLeavesWindowUsable()
{
    // The Users fixture opens its window in the constructor, too late for a table that must be
    // gone beforehand.
    TestShop shop;
    shop.db().exec(QStringLiteral("alter table admin rename to admin_gone"));
    frmuser window(shop.ctx);
    window.show();
    // The failed list is reported once, and the window is still built and can be closed.
    QCOMPARE(shop.dialogs.texts().size(), 1);
    QCOMPARE(TestShop::engineText(shop.dialogs.texts().first()), TestShop::missingTableText(QStringLiteral("admin")));
    QCOMPARE(shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QTest::mouseClick(window.findChild<QPushButton*>("cmdDel"), Qt::LeftButton); // no operator: nothing
    QCOMPARE(shop.dialogs.shown.size(), 1);
    QTest::mouseClick(window.findChild<QPushButton*>("cmdClose"), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(tst_frmuser)
#include "tst_frmuser.moc"
