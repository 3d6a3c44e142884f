/*
 * Tests the common window base through a small window, Probe, whose handlers count their runs and
 * throw on demand. The handlers are registered through the base's own functions, so a click or
 * Enter goes through its guard before reaching run(), and an exception comes back as a recorded
 * dialog. WindowDriver opens the window and sends the input; a test sets the fault only after
 * open(), as the window has to exist first. The other tests cover Enter, first show and Esc.
 */
#include "DbError.h"
#include "ShopDialog.h"
#include "WindowDriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace {

// A window with one box and one button whose handlers fail as the test asks.
class Probe : public ShopDialog {
public:
    enum class Fault { None, Engine, File, Other };

    // The two boxes get different Enter rules: in box it runs the handler, in next it moves the
    // focus to box.
    explicit Probe(AppContext& ctx, bool escapeCloses = true)
        : ShopDialog(ctx, QStringLiteral("probe"), QStringLiteral("probe"), nullptr)
    {
        setEscapeCloses(escapeCloses);
        box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("box"));
        next = new QLineEdit(this);
        next->setObjectName(QStringLiteral("next"));
        auto* button = new QPushButton(QStringLiteral("go"), this);
        button->setObjectName(QStringLiteral("cmdgo"));
        onClick(button, [this] { run(); });
        onEnterIfFilled(box, [this] { run(); });
        enterMovesTo(next, box);
    }

    void run()
    {
        // Counted before anything is thrown, so a failed run counts as well and the tests can tell
        // a failing handler from one that was not called.
        ++runs;
        if (fault == Fault::Engine)
            throw DbError(QStringLiteral("database is locked"));
        if (fault == Fault::File)
            throw FileError(QStringLiteral("无法写入文件 /media/u盘/Export.html\nNo space left on device"));
        if (fault == Fault::Other)
            throw std::runtime_error("bad allocation");
    }

    QLineEdit* box;
    QLineEdit* next;
    Fault fault = Fault::None;
    int runs = 0;
    int firstShows = 0;

protected:
    void firstShow() override { ++firstShows; }
};

} // namespace

// Lets the enum travel in a QVariant, as test data columns need. The macro has to stand at global
// level, after the enum is complete.
Q_DECLARE_METATYPE(Probe::Fault)

// The base every window stands on: guarded handlers, Enter rules, the fill on first show, Esc.
class tst_shopdialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { PinTestLocale(); }
    void failuresAreShownAndTheWindowGoesOn_data();
    void failuresAreShownAndTheWindowGoesOn();
    void enterRunsOnlyInAFilledBox_data();
    void enterRunsOnlyInAFilledBox();
    void firstShowRunsOnce();
    void escape_data();
    void escape();
};

void tst_shopdialog::failuresAreShownAndTheWindowGoesOn_data()
{
    QTest::addColumn<Probe::Fault>("fault");
    QTest::addColumn<QString>("shown");
    QTest::newRow("engine failure") << Probe::Fault::Engine << "database is locked";
    QTest::newRow("file failure") << Probe::Fault::File
                                  << "无法写入文件 /media/u盘/Export.html\nNo space left on device";
    QTest::newRow("other failure") << Probe::Fault::Other << "bad allocation";
}

void tst_shopdialog::failuresAreShownAndTheWindowGoesOn()
{
    QFETCH(Probe::Fault, fault);
    QFETCH(QString, shown);
    WindowDriver<Probe> d;
    d.open().fault = fault;
    d.click("cmdgo");
    d.type("box", "x");
    d.enter("box");
    // One run comes from the button and one from Enter. Both fail and both are shown, so a first
    // failure does not switch off the handlers.
    QCOMPARE(d.window().runs, 2);
    QCOMPARE(d.shop.dialogs.texts(), (QStringList{shown, shown}));
    QCOMPARE(d.shop.dialogs.shown.first().title, QStringLiteral("Kestrova"));
    QCOMPARE(d.shop.dialogs.shown.first().icon, MessageIcon::None);
    QVERIFY(d.window().isVisible());
}

void tst_shopdialog::enterRunsOnlyInAFilledBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("runs");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("spaces only") << "   " << 0;
    // U+3000 counts as white space for QString::trimmed(), so the rule for a filled box cannot
    // rest on trimming alone: ordinary spaces are empty, this one is text.
    QTest::newRow("full-width space is text") << "\u3000" << 1;
    QTest::newRow("text") << " a " << 1;
}

void tst_shopdialog::enterRunsOnlyInAFilledBox()
{
    QFETCH(QString, text);
    QFETCH(int, runs);
    WindowDriver<Probe> d;
    d.open();
    d.box("box")->setText(text);
    d.enter("box");
    QCOMPARE(d.window().runs, runs);
    d.box("next")->setText(text);
    d.box("next")->setFocus();
    d.enter("next");
    // The same texts decide whether Enter may leave the box: an empty one keeps the focus in next.
    // The focus is polled because it may change only after events have run.
    QTRY_COMPARE(d.focused(), runs ? QStringLiteral("box") : QStringLiteral("next"));
}

void tst_shopdialog::firstShowRunsOnce()
{
    WindowDriver<Probe> d;
    Probe& w = d.open();
    // Hiding and showing gives the window a second show event, and the fill must not run again on
    // it.
    w.hide();
    w.show();
    QCOMPARE(w.firstShows, 1);
}

void tst_shopdialog::escape_data()
{
    QTest::addColumn<bool>("escapeCloses");
    QTest::newRow("closes like the close button") << true;
    QTest::newRow("turned off where ending asks") << false;
}

void tst_shopdialog::escape()
{
    QFETCH(bool, escapeCloses);
    WindowDriver<Probe> d;
    d.open(escapeCloses);
    d.key("box", Qt::Key_Escape);
    // With Esc turned off the window stays open, and in neither case may the key bring up a
    // dialog.
    QCOMPARE(d.window().isVisible(), !escapeCloses);
    QVERIFY(d.shop.dialogs.shown.isEmpty());
}

QTEST_MAIN(tst_shopdialog)
#include "tst_shopdialog.moc"
