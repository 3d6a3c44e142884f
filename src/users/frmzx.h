#pragma once

#include "ShopDialog.h"

class QCloseEvent;
class QLineEdit;
class QListWidget;
class QPushButton;
struct AppContext;

// Switch user: another operator takes over the running program. The window has no close
// button; it ends with a successful switch (accepted) or with the end of the program.
class frmzx : public ShopDialog {
    Q_OBJECT
public:
    explicit frmzx(AppContext& ctx, QWidget* parent = nullptr);

    void switchOperator();
    void cancel();

protected:
    void firstShow() override;
    // The close box is gone; the window manager's close command is refused too.
    void closeEvent(QCloseEvent* event) override;

private:
    QListWidget* listyonghu;
    QLineEdit* txtmima;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
};

// Shows the switch window modally; after a switch the main window comes to the front (its
// menu gating follows the new operator when the opener returns).
void OpenSwitchUser(AppContext& ctx, QWidget* parent);
