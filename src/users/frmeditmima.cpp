/*
 * Lets the user pick an operator, prove the old password and store a new one. The constructor
 * builds the window and its Enter chain, firstShow loads the names, and changePassword reads the
 * stored row, checks the entries against it and writes the new digest back by that row's ID. The
 * signed-in session plays no part, so the operator picked need not be the current one.
 */
#include "frmeditmima.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "Md5Hex.h"
#include "OperatorAdmin.h"
#include "Operators.h"
#include "PasswordBox.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmeditmima::frmeditmima(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmeditmima"), QStringLiteral("密码修改"), parent)
{
    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"));
    cmbcaozuoyuan = new QComboBox(Frame1);
    cmbcaozuoyuan->setObjectName(QStringLiteral("cmbcaozuoyuan"));
    cmbcaozuoyuan->setEditable(false);
    oldmima = PasswordBox(Frame1, QStringLiteral("oldmima"));
    newmima = PasswordBox(Frame1, QStringLiteral("newmima"));
    queren = PasswordBox(Frame1, QStringLiteral("queren"));
    cmdok = NamedButton(this, QStringLiteral("cmdok"), QStringLiteral("确定"));
    cmdcancel = NamedButton(this, QStringLiteral("cmdcancel"), QStringLiteral("取消"));

    onClick(cmdok, [this] { changePassword(); });
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::close);
    // Enter leads on from the list only once an operator is picked.
    onEnter(cmbcaozuoyuan, [this] {
        if (cmbcaozuoyuan->currentIndex() >= 0)
            oldmima->setFocus();
    });
    enterMovesOnIfTyped(oldmima, newmima);
    enterMovesOnIfTyped(newmima, queren);
    enterMovesOnIfTyped(queren, cmdok);

    auto* rows = new QGridLayout(Frame1);
    AddLabelledBox(rows, 0, 0, "Label1", "用户名：", cmbcaozuoyuan);
    AddLabelledBox(rows, 1, 0, "Label2", "旧密码：", oldmima);
    AddLabelledBox(rows, 2, 0, "Label3", "新密码：", newmima);
    AddLabelledBox(rows, 3, 0, "Label4", "确认码：", queren);
    rows->setColumnMinimumWidth(1, 200);
    rows->setVerticalSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdok);
    buttons->addSpacing(24);
    buttons->addWidget(cmdcancel);
    buttons->addStretch();
    auto* window = new QVBoxLayout(this);
    window->addWidget(Frame1);
    window->addLayout(buttons);
    // Ties the window to the size its layout asks for, so the user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void frmeditmima::enterMovesOnIfTyped(QLineEdit* box, QWidget* next)
{
    // Both pointers are captured by value because the parameters are gone by the time Enter is
    // pressed.
    onEnter(box, [box, next] {
        if (!box->text().isEmpty())
            next->setFocus();
    });
}

void frmeditmima::firstShow()
{
    cmbcaozuoyuan->clear();
    cmbcaozuoyuan->addItems(OperatorNames(ctx_.database()));
    // A combo box selects its first entry when filled from empty; resetting to -1 makes the user
    // choose the account deliberately.
    cmbcaozuoyuan->setCurrentIndex(-1);
}

void frmeditmima::changePassword()
{
    // With nobody picked the name is empty, no row is found, and the second check refuses it as a
    // wrong old password.
    const QString name = cmbcaozuoyuan->currentIndex() >= 0 ? cmbcaozuoyuan->currentText() : QString();
    // The row is read first: a failing engine is reported before any check.
    const std::optional<PasswordRow> row = PasswordRowOf(ctx_.database(), name);
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{.passes = TrimBlanks(queren->text()) == TrimBlanks(newmima->text()),
                        .refusal = QStringLiteral("两次输入的密码不一致!"), .box = queren, .emptiesBox = true},
                       {.passes = row && row->digest == Md5Hex(TrimBlanks(oldmima->text())),
                        .refusal = QStringLiteral("您输入的密码不正确!"), .box = oldmima, .emptiesBox = true}}))
        return;
    // row can be dereferenced here because the second check passes only when a row was found.
    // Writing by its ID changes exactly the row whose old digest was compared.
    StorePassword(ctx_.database(), row->id, newmima->text());
    Notice(*ctx_.dialogs, this, QStringLiteral("密码更新成功!"));
    // The picked operator stays selected; only the typed passwords are wiped.
    for (QLineEdit* box : {oldmima, newmima, queren})
        box->clear();
}

void OpenPasswordChange(AppContext& ctx, QWidget* parent)
{
    frmeditmima window(ctx, parent);
    window.exec();
}
