/*
 * Hands the running program over to another operator. The user picks a name and enters its
 * password; switchOperator then replaces the Session in the shared context, while cancel ends the
 * program after a question. Closing and Esc are both disabled, so those two buttons, or Enter in
 * the filled password box, are the ways on. Until a sign-in succeeds the previous session stays in
 * the context.
 */
#include "frmzx.h"

#include "AppContext.h"
#include "Operators.h"
#include "PasswordBox.h"
#include "Widgets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmzx::frmzx(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmzx"), QStringLiteral("注销用户"), parent)
{
    // No close box and no system menu: the previous operator cannot just walk back in.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // In a QDialog Esc calls reject(), which would return to the program without the question in
    // cancel() and without ending it.
    setEscapeCloses(false);

    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("具体信息"));
    listyonghu = new QListWidget(Frame1);
    listyonghu->setObjectName(QStringLiteral("listyonghu"));
    listyonghu->setSelectionMode(QAbstractItemView::SingleSelection);
    listyonghu->setFixedSize(220, 110);
    txtmima = PasswordBox(Frame1, QStringLiteral("txtmima"));
    cmdok = NamedButton(this, QStringLiteral("cmdok"), QStringLiteral("确定(&Q)"));
    cmdcancel = NamedButton(this, QStringLiteral("cmdcancel"), QStringLiteral("取消(&C)"));

    onClick(cmdok, [this] { switchOperator(); });
    onClick(cmdcancel, [this] { cancel(); });
    // After a click on a name the password can be typed straight away.
    connect(listyonghu, &QListWidget::itemClicked, this, [this] { txtmima->setFocus(); });
    onEnterIfFilled(txtmima, [this] { switchOperator(); });

    auto* fields = new QGridLayout(Frame1);
    fields->addWidget(NamedLabel(Frame1, "Label2", "用户:"), 0, 0, Qt::AlignRight | Qt::AlignTop);
    fields->addWidget(listyonghu, 0, 1);
    fields->addWidget(NamedLabel(Frame1, "Label3", "请输入密码:"), 1, 0, Qt::AlignRight);
    fields->addWidget(txtmima, 1, 1);
    fields->setVerticalSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdok);
    buttons->addSpacing(24);
    buttons->addWidget(cmdcancel);
    buttons->addStretch();
    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "请选择用户名并输入密码:"));
    window->addWidget(Frame1);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void frmzx::firstShow()
{
    listyonghu->clear();
    listyonghu->addItems(OperatorNames(ctx_.database()));
    // Nobody is preselected, so switchOperator insists on a deliberate choice.
    listyonghu->clearSelection();
}

// Refuses close requests that arrive even without a close box, such as Alt+F4. accept() and
// reject() still end the dialog, as Qt does not pass them through this handler.
void frmzx::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void frmzx::switchOperator()
{
    const QList<QListWidgetItem*> chosen = listyonghu->selectedItems();
    // A missing password and a missing selection share one notice. This also guarantees that
    // chosen.first() below has an element.
    if (txtmima->text().isEmpty() || chosen.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请选择用户!"));
        return;
    }
    const std::optional<Session> signedIn = CheckCredentials(ctx_.database(), chosen.first()->text(), txtmima->text());
    if (!signedIn) {
        Notice(*ctx_.dialogs, this, QStringLiteral("密码或管理权限有错误,请重新输入!"));
        txtmima->setFocus();
        txtmima->clear();
        return;
    }
    // Overwrites the session as a whole, so name, rights and key change together. It happens
    // before accept(), so the caller resumes with the new operator.
    ctx_.session = *signedIn;
    Notice(*ctx_.dialogs, this, QStringLiteral("系统登陆成功！"));
    accept();
}

void frmzx::cancel()
{
    if (!Ask(*ctx_.dialogs, this, QStringLiteral("取消注销将退出系统,您确定要取消注销吗?")))
        return;
    // Ends the modal dialog with a rejected result before the program is told to stop, so
    // OpenSwitchUser does not bring the parent window forward.
    reject();
    ctx_.endProgram();
}

void OpenSwitchUser(AppContext& ctx, QWidget* parent)
{
    frmzx window(ctx, parent);
    // parent may be null, and then there is no window to raise. window() finds the top-level
    // window in case parent is a widget inside it.
    if (window.exec() == QDialog::Accepted && parent) {
        parent->window()->raise();
        parent->window()->activateWindow();
    }
}
