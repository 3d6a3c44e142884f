#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>

struct AppContext;

// The modal window of type W (of that objectName, when one is given) that is up, if any.
template <class W> W* OpenModal(const QString& name)
{
    W* window = qobject_cast<W*>(QApplication::activeModalWidget());
    return window && window->isVisible() && (name.isEmpty() || window->objectName() == name) ? window : nullptr;
}

// Counts the waits armed, so a later wait takes over from an earlier one that gave up.
inline int& ModalWaitsArmed()
{
    static int armed = 0;
    return armed;
}

// The test function and data row now running.
inline QString RunningTest()
{
    return QString::fromUtf8(QTest::currentTestFunction()) + u'/' + QString::fromUtf8(QTest::currentDataTag());
}

// A modal window of type W that opens after a test stopped waiting for it would hold the
// test inside its event loop until the run's time-out: for a while longer, while the same
// test runs and waits for nothing else, such a window is closed as soon as it is up, and the
// test fails.
template <class W> void CloseLateModal(const QString& name)
{
    auto* watch = new QTimer(QApplication::instance());
    auto* waited = new int(0);
    const int wait = ModalWaitsArmed();
    const QString test = RunningTest();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, waited, name, wait, test] {
        const bool ours = wait == ModalWaitsArmed() && test == RunningTest();
        W* window = ours ? OpenModal<W>(name) : nullptr;
        if (window) {
            window->close();
            QTest::qFail("a modal window opened after the test had stopped waiting for it; closed", __FILE__, __LINE__);
        }
        if (!ours || window || ++*waited >= 600) {
            delete waited;
            watch->deleteLater();
            watch->stop();
        }
    });
    watch->start(50);
}

// Once a modal window of type W (of that objectName, when one is given) is up, runs act on
// it from inside its event loop: a window opened with exec() leaves a test no other way in.
// Gives up after two seconds, so a window that never opens fails the test's own checks
// rather than hanging it; one that opens later is closed and fails the test.
template <class W = QWidget>
void WhenModalOpens(std::function<void(W&)> act, const QString& name = {})
{
    ++ModalWaitsArmed();
    QTimer::singleShot(0, [act = std::move(act), name] {
        W* window = nullptr;
        if (QTest::qWaitFor([&] { return (window = OpenModal<W>(name)) != nullptr; }, 2000))
            act(*window);
        else
            CloseLateModal<W>(name);
    });
}

// What the opener of a menu entry showed: the window's objectName and how many records its
// Grid1 listed (-1 without a grid). The window is closed again at once.
struct OpenedWindow {
    QString name;
    int listed = -1;
};
OpenedWindow OpenFromMenu(AppContext& ctx, const QString& entry);
