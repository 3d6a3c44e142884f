#pragma once

#include "TestShop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

// Drives one window of the shop as an operator would, over a fresh TestShop. The shop can
// be prepared before open(); children are found by objectName, and a missing one ends the
// test program with its name rather than crashing later on a null pointer.
template <class Window>
class WindowDriver {
public:
    explicit WindowDriver(bool demo = false) : shop(demo) {}

    // Makes the window (extra arguments follow the context), shows it and waits until it
    // is exposed and active, as a window under the operator's hands is.
    template <class... Args>
    Window& open(Args&&... args)
    {
        window_ = std::make_unique<Window>(shop.ctx, std::forward<Args>(args)...);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            qFatal("window %s was never exposed", qPrintable(window_->objectName()));
        window_->activateWindow();
        (void)QTest::qWaitForWindowActive(window_.get()); // offscreen windows may never become active
        return *window_;
    }

    Window& window()
    {
        if (!window_)
            qFatal("the window is not open yet");
        return *window_;
    }

    template <class T = QWidget>
    T* get(const QString& name)
    {
        T* child = window().template findChild<T*>(name);
        if (!child)
            qFatal("window %s has no %s named %s", qPrintable(window().objectName()), T::staticMetaObject.className(),
                   qPrintable(name));
        return child;
    }

    QLineEdit* box(const QString& name) { return get<QLineEdit>(name); }
    QComboBox* list(const QString& name) { return get<QComboBox>(name); }
    QString text(const QString& name) { return box(name)->text(); }

    // Puts the focus in the control and types there, key by key.
    void type(const QString& name, const QString& text)
    {
        QWidget* control = get(name);
        control->setFocus();
        QTest::keyClicks(control, text);
    }
    // Replaces what a text box holds, as select-all and typing would.
    void retype(const QString& name, const QString& text)
    {
        box(name)->clear();
        type(name, text);
    }
    void key(const QString& name, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(get(name), key, modifiers);
    }
    void enter(const QString& name) { key(name, Qt::Key_Return); }
    void click(const QString& name) { QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton); }
    // The name of the control that has the focus (its parent's for a list's own line edit).
    QString focused() const
    {
        QWidget* w = QApplication::focusWidget();
        if (w && !w->objectName().isEmpty())
            return w->objectName();
        return w && w->parentWidget() ? w->parentWidget()->objectName() : QString();
    }

    TestShop shop;

private:
    std::unique_ptr<Window> window_;
};
