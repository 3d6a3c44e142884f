#pragma once

#include "Session.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The sign-in window: the only way into the program. Accepted after a successful sign-in;
// any other ending (quit, close box) ends the program.
class frmlogin : public QDialog {
    Q_OBJECT
public:
    explicit frmlogin(AppContext& ctx, QWidget* parent = nullptr);

    void signIn();
    void quit();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillOperators();
    std::optional<Session> matchingOperator(const QString& name, const QString& digest);

    AppContext& ctx_;
    QComboBox* cmbcaozuoyuan;
    QLineEdit* txtpassword;
    QPushButton* cmdlogin;
    QPushButton* cmdclose;
    bool filled_ = false;
};

// Shows the login window modally; true once an operator has signed in.
bool RunLogin(AppContext& ctx);
