#pragma once

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>

struct AppContext;

// Once a modal window of type W (of that objectName, when one is given) is up, runs act on
// it from inside its event loop: a window opened with exec() leaves a test no other way in.
// Gives up after two seconds, so a window that never opens fails the test's own checks
// rather than hanging it.
template <class W = QWidget>
void WhenModalOpens(std::function<void(W&)> act, const QString& name = {})
{
    QTimer::singleShot(0, [act = std::move(act), name] {
        W* window = nullptr;
        const bool up = QTest::qWaitFor(
            [&] {
                window = qobject_cast<W*>(QApplication::activeModalWidget());
                return window && window->isVisible() && (name.isEmpty() || window->objectName() == name);
            },
            2000);
        if (up)
            act(*window);
    });
}

// What the opener of a menu entry showed: the window's objectName and how many records its
// Grid1 listed (-1 without a grid). The window is closed again at once.
struct OpenedWindow {
    QString name;
    int listed = -1;
};
OpenedWindow OpenFromMenu(AppContext& ctx, const QString& entry);
