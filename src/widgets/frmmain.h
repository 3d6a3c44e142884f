#pragma once

#include "MenuEntries.h"

#include <QMainWindow>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QTimer;
struct AppContext;

// Opens one window modally over the main window.
using WindowOpener = std::function<void(QWidget* parent)>;
// Openers by menu entry name (MenuEntry); the layers above the widgets supply them.
using WindowOpeners = std::map<QString, WindowOpener>;
// A line of the shop's state for the status line (empty: nothing to say), read after the
// sign-in and after every window.
using StatusNote = std::function<QString()>;

// The main window: the menu every screen is opened from, the status line and the clock.
class frmmain : public QMainWindow {
    Q_OBJECT
public:
    frmmain(AppContext& ctx, WindowOpeners openers, QWidget* parent = nullptr);

    // Menu gating and status line from the session. Keeps the name the shop's routine has
    // always had, the one member not in the others' case.
    void RefreshOperatorDisplay();
    void setStatusNote(StatusNote note) { statusNote_ = std::move(note); }
    QAction* entry(const QString& name) const;
    // Every entry name of the menu, separators left out.
    QStringList entryNames() const;

    // A short note at the end of the status line (what the automatic backups did): cut
    // short at its end where the line has no room, the whole of it as the tooltip.
    void showNote(const QString& text);

    static QString clockText(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildPicture();
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption);
    void open(const QString& name);
    void tick();
    void fitNote();

    AppContext& ctx_;
    WindowOpeners openers_;
    QTimer* Timer1;
    QLabel* lbltime;
    QLabel* lblxianshi;
    QLabel* lblquanxian;
    QLabel* lblyujing;
    QLabel* lblbeifen;
    StatusNote statusNote_;
};

