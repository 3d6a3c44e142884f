/*
 * Runs the progress object of a task against a real parent widget, on both sides of its delay.
 * With 0 ms the window is a child of the parent after the first step, with 60000 ms there is none.
 * The wait cursor is expected in both cases until the object is released.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

// The real progress window of a long task: the hourglass at once, the window only when due.
class tst_dialogs : public QObject {
    Q_OBJECT
private slots:
    void progressWindowWhenDue_data();
    void progressWindowWhenDue();
};

void tst_dialogs::progressWindowWhenDue_data()
{
    QTest::addColumn<int>("showAfterMs");
    QTest::addColumn<bool>("shown");
    QTest::newRow("due") << 0 << true;
    QTest::newRow("not yet") << 60000 << false;
}

void tst_dialogs::progressWindowWhenDue()
{
    QFETCH(int, showAfterMs);
    QFETCH(bool, shown);
    QWidget parent;
    parent.show();
    QtDialogs dialogs;
    std::unique_ptr<Progress> progress = dialogs.progress(&parent, {QStringLiteral("数据恢复"), QStringLiteral("正在恢复"), showAfterMs});
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    progress->step();

    auto* window = parent.findChild<QProgressDialog*>(QStringLiteral("progress"));
    QCOMPARE(window != nullptr, shown);
    if (window) {
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("数据恢复"));
        QCOMPARE(window->labelText(), QStringLiteral("正在恢复"));
        QVERIFY(!window->findChild<QPushButton*>()); // nothing to press: the task cannot stop half-way
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    // Releasing the object has to delete the window at once: findChild would still find one merely
    // queued with deleteLater.
    progress.reset();
    QVERIFY(!parent.findChild<QProgressDialog*>());
    // A null override cursor means that the one set at creation was taken back, with no second one
    // left under it.
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(tst_dialogs)
#include "tst_dialogs.moc"
