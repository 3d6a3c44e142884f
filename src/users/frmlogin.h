#pragma once

#include "ShopDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The sign-in window: the only way into the program. Accepted after a successful sign-in;
// any other ending (quit, close box) ends the program.
class frmlogin : public ShopDialog {
    Q_OBJECT
public:
    explicit frmlogin(AppContext& ctx, QWidget* parent = nullptr);

    void signIn();
    void quit();

protected:
    void firstShow() override;

private:
    QComboBox* cmbcaozuoyuan;
    QLineEdit* txtpassword;
    QPushButton* cmdlogin;
    QPushButton* cmdclose;
};

// Shows the login window modally; true once an operator has signed in.
bool RunLogin(AppContext& ctx);
