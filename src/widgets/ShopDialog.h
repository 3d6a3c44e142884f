#pragma once

#include <QDialog>
#include <functional>
#include <map>

class QAbstractButton;
class QKeyEvent;
struct AppContext;

// What every window of the shop shares: handlers run guarded (a failure is shown and the
// window stays usable), lists filled once when the window is first shown, Enter handled
// per box, and one rule for Esc.
class ShopDialog : public QDialog {
    Q_OBJECT
public:
    ShopDialog(AppContext& ctx, const QString& objectName, const QString& title, QWidget* parent = nullptr);

protected:
    // Runs a handler under the shared guard; true when it ran to its end.
    bool guard(const std::function<void()>& handler);
    // Clicks run handler under the guard.
    void onClick(QAbstractButton* button, std::function<void()> handler);
    // Enter in box runs handler under the guard.
    void onEnter(QWidget* box, std::function<void()> handler);
    // Enter in box runs handler only when the box holds more than blanks; in an empty box
    // Enter does nothing.
    void onEnterIfFilled(QWidget* box, std::function<void()> handler);
    // Enter in a filled box moves the focus to next.
    void enterMovesTo(QWidget* box, QWidget* next);
    // A key filter for box: returns true when the key must not reach the box. Runs before
    // the Enter handlers.
    void filterKeys(QWidget* box, std::function<bool(QKeyEvent*)> filter);
    // Esc does what the window's close button does; windows whose ending asks a question
    // (sign-in, switch user) turn it off.
    void setEscapeCloses(bool closes) { escapeCloses_ = closes; }

    // Runs once, under the guard, when the window is first shown.
    virtual void firstShow() {}

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& ctx_;

private:
    void watch(QWidget* box);

    std::map<QObject*, std::function<void()>> enterHandlers_;
    std::map<QObject*, std::function<bool(QKeyEvent*)>> keyFilters_;
    bool shown_ = false;
    bool escapeCloses_ = true;
};

// True when a text box or an editable list holds more than blanks.
bool IsFilled(const QWidget* box);
