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

// A modal window of type W that opens after a test stopped waiting for it would hold the
// test inside its event loop until the run's time-out: for a while longer, such a window is
// closed as soon as it is up, and the test fails.
template <class W> void CloseLateModal(const QString& name)
{
    auto* watch = new QTimer(QApplication::instance());
    auto* waited = new int(0);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, waited, name] {
        W* window = OpenModal<W>(name);
        if (window) {
            window->close();
            QTest::qFail("a modal window opened after the test had stopped waiting for it; closed", __FILE__, __LINE__);
        }
        if (window || ++*waited >= 600) {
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
