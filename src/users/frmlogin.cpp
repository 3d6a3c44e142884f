/*
 * Signs an operator in at program start. firstShow fills the name list, signIn checks the entries
 * and stores the resulting Session in the shared context, and RunLogin turns the dialog's result
 * into true or false. The window stays open after a failed attempt, so it ends only by a
 * successful sign-in or by being rejected or closed.
 */
#include "frmlogin.h"

#include "AppContext.h"
#include "LinkLabel.h"
#include "Operators.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmlogin::frmlogin(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmlogin"), QStringLiteral("用户登陆"), parent)
{
    // Esc would end the whole program through reject(); only the close box and Quit do that.
    setEscapeCloses(false);

    const QString song = QStringLiteral("宋体");
    cmbcaozuoyuan = new QComboBox(this);
    cmbcaozuoyuan->setObjectName(QStringLiteral("cmbcaozuoyuan"));
    cmbcaozuoyuan->setEditable(false);
    txtpassword = new QLineEdit(this);
    txtpassword->setObjectName(QStringLiteral("txtpassword"));
    txtpassword->setEchoMode(QLineEdit::Password);
    txtpassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*", as the shop is used to
    cmdlogin = NamedButton(this, QStringLiteral("cmdlogin"), QStringLiteral("登陆(&L)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("退出(&Q)"));
    onClick(cmdlogin, [this] { signIn(); });
    onClick(cmdclose, [this] { quit(); });
    onEnter(cmbcaozuoyuan, [this] { txtpassword->setFocus(); });
    // Enter in the password box does the same as the login button, but only when the box is
    // filled.
    onEnterIfFilled(txtpassword, [this] { signIn(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedLabel(this, "Label1", "用户登陆", "隶书", 24), 0, 0, 1, 3, Qt::AlignCenter);
    grid->addWidget(NamedLabel(this, "Label2", "用  户:"), 1, 0);
    grid->addWidget(cmbcaozuoyuan, 1, 1, 1, 2);
    grid->addWidget(NamedLabel(this, "Label3", "密  码:"), 2, 0);
    grid->addWidget(txtpassword, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdlogin);
    buttons->addSpacing(16);
    buttons->addWidget(cmdclose);
    grid->addLayout(buttons, 3, 0, 1, 3);
    QLabel* Label4 = NamedLabel(this, "Label4", "作者主页:", song, 10.5);
    Label4->setStyleSheet(QStringLiteral("color: blue;"));
    // The link takes its font from Label4, so that label must be created first.
    LinkLabel* Label5 = HomePageLink(this, ctx, QStringLiteral("Label5"), QStringLiteral("red"));
    Label5->setFont(Label4->font());
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(Label5, 4, 1, 1, 2);
    ShowHomePageIfSet(ctx, Label4, Label5);
    grid->setColumnMinimumWidth(1, 220);
    grid->setContentsMargins(24, 16, 24, 16);
    grid->setVerticalSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Selects the first operator so that usually only the password needs typing. With no operators the
// index stays at -1.
void frmlogin::firstShow()
{
    cmbcaozuoyuan->addItems(OperatorNames(ctx_.database()));
    if (cmbcaozuoyuan->count() > 0)
        cmbcaozuoyuan->setCurrentIndex(0);
    cmbcaozuoyuan->setFocus();
}

void frmlogin::signIn()
{
    // Without a selection the name is empty, which ends in the same refusal as a wrong password.
    const QString name = cmbcaozuoyuan->currentIndex() >= 0 ? cmbcaozuoyuan->currentText() : QString();
    const std::optional<Session> signedIn = CheckCredentials(ctx_.database(), name, txtpassword->text());
    if (!signedIn) {
        Notice(*ctx_.dialogs, this, QStringLiteral("密码或管理权限有错误,请重新输入!"));
        // The chosen name is kept, so the operator can retype the password at once.
        txtpassword->setFocus();
        txtpassword->clear();
        return;
    }
    // The session must be in place before accept(), because RunLogin then returns true and its
    // caller may go on to use it.
    ctx_.session = *signedIn;
    Notice(*ctx_.dialogs, this, QStringLiteral("系统登陆成功!"));
    accept();
}

void frmlogin::quit()
{
    // Declining the question leaves the window open with its entries untouched.
    if (Ask(*ctx_.dialogs, this, QStringLiteral("退出登陆将导致不能进入系统,您确定吗?")))
        reject();
}

bool RunLogin(AppContext& ctx)
{
    frmlogin window(ctx);
    // Rejecting and closing both give a result other than Accepted, hence false.
    return window.exec() == QDialog::Accepted;
}
