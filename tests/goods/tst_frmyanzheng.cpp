/*
 * Drives the goods-number check window by typing, clicking and pressing Enter, then looks at the
 * message boxes the scripted dialogs recorded, at whether the window is still open and at what
 * next() reports. Tests of the window alone build a fresh Check, which stocks two goods and opens
 * the window, and mostly go through submit(); a scripted answer has to be in place before
 * submit(), because the box is answered while the click or key is handled. The last test calls
 * OpenNewGoods, which blocks in modal windows, so its steps are queued beforehand.
 */
#include "WindowDriver.h"
#include "frmaddhuo.h"
#include "frmyanzheng.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

const QString AskEntry = QStringLiteral("请输入验证编号内容!");
const QString NewNumber = QStringLiteral("数据库内不存在该货品信息,可以输入。");

// Takes the number as the window should show it, so for a typed "  NZ001 " the caller passes
// "NZ001" without the blanks.
QString existing(const QString& number)
{
    return QStringLiteral("已经存在编号[") + number + QStringLiteral("]的货物,如果确实需要输入,请选择进货单。");
}

// A shop with two goods and the number check over it.
struct Check {
    WindowDriver<frmyanzheng> d;

    Check()
    {
        d.shop.addGoods("NZ001", 10, 20);
        // The quote would end an SQL string literal and the underscore is a LIKE wildcard, so a
        // lookup that pasted the number into its SQL text would fail on this one.
        d.shop.addGoods("Tom's_1", 1, 1);
        d.open();
    }
    void submit(const QString& typed, bool byEnter)
    {
        d.box("txtyanzheng")->setText(typed);
        // Starts with the focus in the box; emptyNumber checks that it is there after the message.
        d.get("txtyanzheng")->setFocus();
        if (byEnter)
            d.enter("txtyanzheng");
        else
            d.click("cmdok");
    }
};

// Runs step once the next modal window is up, then goes on; OpenNewGoods shows its windows
// with exec(), so the test acts from inside their event loops.
void whenModal(const char* name, std::function<void(QWidget*)> step)
{
    // A zero timer fires on the next pass of whichever event loop is running, the one inside
    // exec() included. If another window or none is modal, the step is queued again, so this polls
    // for as long as events are handled. Just the pointer to name is kept, so pass a string
    // literal.
    QTimer::singleShot(0, [name, step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String(name))
            return step(modal);
        whenModal(name, step);
    });
}

} // namespace

// Qt Test runs a slot once for each row that its _data slot adds, so each row below starts with
// its own shop and window.
class tst_frmyanzheng : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }

    void openingState();
    void existingNumber_data();
    void existingNumber();
    void emptyNumber_data();
    void emptyNumber();
    void newNumber_data();
    void newNumber();
    void cancelCloses();
    void failureShownWindowStays();
    void opensTheChosenWindow_data();
    void opensTheChosenWindow();
};

void tst_frmyanzheng::openingState()
{
    Check c;
    QCOMPARE(c.d.window().windowTitle(), QStringLiteral("验证编号"));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(c.d.window().minimumSize(), c.d.window().maximumSize());
    QCOMPARE(c.d.get<QLabel>("Label1")->text(),
             QStringLiteral("请输入您想要添加的货品信息编号,以确定数据库内不会重复:"));
    QCOMPARE(c.d.text("txtyanzheng"), QString());
    QCOMPARE(c.d.get<QPushButton>("cmdok")->text(), QStringLiteral("确定(&O)"));
    QCOMPARE(c.d.get<QPushButton>("cmdcancel")->text(), QStringLiteral("取消(&C)"));
}

void tst_frmyanzheng::existingNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("next");
    // The enum values go through the table as plain ints and are compared as ints at the end.
    const int ok = int(Answer::Ok), cancel = int(Answer::Cancel);
    const int receipt = int(frmyanzheng::Next::PurchaseReceipt), nothing = int(frmyanzheng::Next::Nothing);
    QTest::newRow("OK") << "NZ001" << "NZ001" << false << ok << receipt;
    QTest::newRow("Cancel") << "NZ001" << "NZ001" << false << cancel << nothing;
    QTest::newRow("by Enter") << "NZ001" << "NZ001" << true << ok << receipt;
    QTest::newRow("blanks around") << "  NZ001 " << "NZ001" << false << ok << receipt;
    // The lookup finds NZ001 in spite of the letter case, while the message repeats nz001 as
    // typed, not the stored spelling.
    QTest::newRow("other letter case") << "nz001" << "nz001" << false << ok << receipt;
    QTest::newRow("quote and underscore") << "Tom's_1" << "Tom's_1" << false << ok << receipt;
}

void tst_frmyanzheng::existingNumber()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, byEnter);
    QFETCH(int, answer);
    QFETCH(int, next);
    Check c;
    c.d.shop.dialogs.answers = {Answer(answer)};
    c.submit(typed, byEnter);

    QCOMPARE(c.d.shop.dialogs.texts(), QStringList{existing(shown)});
    const auto& asked = c.d.shop.dialogs.shown.first();
    QCOMPARE(asked.title, QStringLiteral("信息提示"));
    QCOMPARE(asked.icon, MessageIcon::Information);
    QCOMPARE(asked.buttons, MessageButtons::OkCancel);
    // The window closes on either answer, so next() alone tells the caller whether to open the
    // purchase receipt or do nothing.
    QVERIFY(!c.d.window().isVisible());
    QCOMPARE(int(c.d.window().next()), next);
}

void tst_frmyanzheng::emptyNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("click, empty") << "" << false;
    QTest::newRow("click, blanks") << "   " << false;
    QTest::newRow("Enter, empty") << "" << true;
    QTest::newRow("Enter, blanks") << "   " << true;
}

void tst_frmyanzheng::emptyNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    Check c;
    c.submit(typed, byEnter);

    QCOMPARE(c.d.shop.dialogs.texts(), QStringList{AskEntry});
    QCOMPARE(c.d.shop.dialogs.shown.first().title, QStringLiteral("信息提示"));
    QCOMPARE(c.d.shop.dialogs.shown.first().icon, MessageIcon::Exclamation);
    // Here the window stays open with the focus in the box, so the user can type at once, and
    // next() has not moved from Nothing.
    QVERIFY(c.d.window().isVisible());
    QCOMPARE(c.d.focused(), QStringLiteral("txtyanzheng"));
    QCOMPARE(c.d.window().next(), frmyanzheng::Next::Nothing);
}

void tst_frmyanzheng::newNumber_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::newRow("click") << "NZ002" << false;
    QTest::newRow("Enter") << "NZ002" << true;
    // Equality, not a pattern: the wildcards find nothing.
    QTest::newRow("wildcards") << "NZ%" << false;
    // As a LIKE pattern NZ00_ would match the stored NZ001, and the existing-number box would come
    // up instead.
    QTest::newRow("one-letter wildcard") << "NZ00_" << false;
    // The emoji takes two UTF-16 units, so this number is three QChars long.
    QTest::newRow("emoji") << "👕1" << false;
    QTest::newRow("10,000 characters") << QString(10000, QChar(u'9')) << false;
}

void tst_frmyanzheng::newNumber()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    Check c;
    c.submit(typed, byEnter);

    QCOMPARE(c.d.shop.dialogs.texts(), QStringList{NewNumber});
    QCOMPARE(c.d.shop.dialogs.shown.first().icon, MessageIcon::Exclamation);
    QCOMPARE(c.d.shop.dialogs.shown.first().title, QStringLiteral("信息提示"));
    QVERIFY(!c.d.window().isVisible());
    QCOMPARE(c.d.window().next(), frmyanzheng::Next::GoodsEntry);
}

void tst_frmyanzheng::cancelCloses()
{
    Check c;
    // An existing number is in the box, so a check run by mistake on cancel would show a message
    // and fail the count of 0.
    c.d.box("txtyanzheng")->setText("NZ001");
    c.d.click("cmdcancel");
    QVERIFY(!c.d.window().isVisible());
    QCOMPARE(c.d.shop.dialogs.shown.size(), 0);
    QCOMPARE(c.d.window().next(), frmyanzheng::Next::Nothing);
}

void tst_frmyanzheng::failureShownWindowStays()
{
    Check c;
    // Dropped after the window is open, so it is the lookup behind cmdok that meets the missing
    // table.
    c.d.shop.db().exec(QStringLiteral("drop table Huopin"));
    c.submit("NZ001", false);
    QCOMPARE(c.d.shop.dialogs.shown.size(), 1);
    QCOMPARE(c.d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QVERIFY(c.d.window().isVisible());
    // A failed lookup must not pass for "not found", which would lead on to goods entry.
    QCOMPARE(c.d.window().next(), frmyanzheng::Next::Nothing);
}

void tst_frmyanzheng::opensTheChosenWindow_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("receipts");
    QTest::addColumn<bool>("entry");
    QTest::newRow("existing, OK") << "NZ001" << int(Answer::Ok) << 1 << false;
    QTest::newRow("existing, Cancel") << "NZ001" << int(Answer::Cancel) << 0 << false;
    QTest::newRow("new") << "NZ009" << int(Answer::Ok) << 0 << true;
}

// The whole menu path: the check window closes first, then the chosen window opens with
// nothing handed over.
void tst_frmyanzheng::opensTheChosenWindow()
{
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(int, receipts);
    QFETCH(bool, entry);
    TestShop shop;
    shop.addGoods("NZ001", 10, 20);
    shop.dialogs.answers = {Answer(answer)};
    QWidget main;
    int opened = 0;
    bool entryShown = false;
    // Starts as a text that is not empty, so the last comparison fails unless the number box was
    // really read.
    QString entryNumber = QStringLiteral("unread");

    whenModal("frmyanzheng", [&](QWidget* check) {
        check->findChild<QLineEdit*>("txtyanzheng")->setText(typed);
        QTest::mouseClick(check->findChild<QPushButton*>("cmdok"), Qt::LeftButton);
    });
    // Queued just for the rows that open this window: otherwise whenModal would go on polling into
    // the next test, holding references to locals that are gone. While frmyanzheng is still up,
    // the name check makes this step wait.
    if (entry)
        whenModal("frmaddhuo", [&](QWidget* window) {
            entryShown = true;
            entryNumber = window->findChild<QLineEdit*>("txthNo")->text();
            QTest::mouseClick(window->findChild<QPushButton*>("cmdclose"), Qt::LeftButton);
        });
    OpenNewGoods(shop.ctx, &main, [&](QWidget* parent) {
        // A failed check leaves the lambda, not the test, so opened is not raised and the count
        // below fails too.
        QCOMPARE(parent, &main);
        QVERIFY(!QApplication::activeModalWidget()); // the check window is gone
        ++opened;
    });

    QCOMPARE(opened, receipts);
    QCOMPARE(entryShown, entry);
    if (entry)
        QCOMPARE(entryNumber, QString());
}

// The Q_OBJECT class is declared in a .cpp file, so moc's output has to be included below it.
QTEST_MAIN(tst_frmyanzheng)
#include "tst_frmyanzheng.moc"
