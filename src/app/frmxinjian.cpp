/*
 * Shows the dialog that asks for the first administrator and creates the shop in the context's
 * folder. The constructor builds the widgets, wires the buttons and the Enter key, then lays
 * everything out. The OK button runs createShop, which checks the entries, writes the installation
 * and only then accepts the dialog; a refused entry leaves it open for correction.
 */
#include "frmxinjian.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "Installation.h"
#include "NewOperatorCheck.h"
#include "PasswordBox.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmxinjian::frmxinjian(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmxinjian"), QStringLiteral("新建店铺"), parent)
{
    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("第一位管理员"));
    auto* Label1 = NamedLabel(this, "Label1",
                              QStringLiteral("这里还没有店铺的数据。请设定第一位管理员，店铺的数据将存放在：\n%1")
                                  .arg(QDir::toNativeSeparators(ctx.folder)));
    // The rules before any refusal, and the one thing a shop must keep beside its backups.
    auto* Label5 = NamedLabel(this, "Label5", QStringLiteral("用户名为 1 至 20 个字符，密码为 1 至 16 个字符。"));
    auto* Label6 = NamedLabel(
        this, "Label6",
        QStringLiteral("店铺建好后，请把这个文件夹中的 kestrova.ini 复制一份，与数据备份放在一起保存：\n"
                       "它是打开数据文件和所有备份的密钥，没有它，备份无法恢复。"));
    Label6->setStyleSheet(QStringLiteral("color: #804000;"));
    txtName = NamedTextBox(Frame1, QStringLiteral("txtName"));
    txtPass = PasswordBox(Frame1, QStringLiteral("txtPass"));
    txtRPass = PasswordBox(Frame1, QStringLiteral("txtRPass"));
    // One length serves all three boxes, while Label5 states different limits for name and
    // password, so the boxes alone cannot enforce both.
    for (QLineEdit* box : {txtName, txtPass, txtRPass})
        box->setMaxLength(OperatorBoxLength);
    chkdemo = new QCheckBox(QStringLiteral("加入演示数据（货品类别、货品、进货和销售记录）"), Frame1);
    chkdemo->setObjectName(QStringLiteral("chkdemo"));
    cmdOK = NamedButton(this, QStringLiteral("cmdOK"), QStringLiteral("确定"));
    cmdCancel = NamedButton(this, QStringLiteral("cmdCancel"), QStringLiteral("取消"));

    onClick(cmdOK, [this] { createShop(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    enterMovesTo(txtName, txtPass);
    enterMovesTo(txtPass, txtRPass);
    enterMovesTo(txtRPass, cmdOK);

    auto* fields = new QGridLayout(Frame1);
    AddLabelledBox(fields, 0, 0, "Label2", "用户名：", txtName);
    AddLabelledBox(fields, 1, 0, "Label3", "密码：", txtPass);
    AddLabelledBox(fields, 2, 0, "Label4", "重复密码：", txtRPass);
    // Label5 was created as a child of the dialog; adding it to this grid makes Frame1 its parent.
    fields->addWidget(Label5, 3, 1);
    fields->addWidget(chkdemo, 4, 1);
    fields->setColumnMinimumWidth(1, 200);
    fields->setVerticalSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addSpacing(24);
    buttons->addWidget(cmdCancel);
    buttons->addStretch();
    auto* window = new QVBoxLayout(this);
    window->addWidget(Label1);
    window->addWidget(Frame1);
    window->addWidget(Label6);
    window->addLayout(buttons);
    // The window keeps the size its contents ask for, so it grows with a long folder path in
    // Label1 and cannot be resized by hand.
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void frmxinjian::firstShow()
{
    CentreOnScreen(this);
    txtName->setFocus();
}

void frmxinjian::createShop()
{
    // The user administration's checks, in its order, with its messages.
    const QString name = TrimBlanks(txtName->text());
    // Taken as typed, unlike the name: blanks at either end count as part of the password.
    const QString password = txtPass->text();
    const auto entryProblem = NewOperatorProblem(name, password, txtRPass->text());
    // Any problem not about the name points to the first password box. Without a problem the
    // choice has no effect, as its check passes.
    QLineEdit* entryBox = entryProblem && entryProblem->box == OperatorEntryProblem::Box::Name ? txtName : txtPass;
    // What the setup tool refuses beyond those (a password of blanks alone) is refused here
    // the same way, before anything is written.
    const QString setupProblem = AdministratorProblem(name, password);
    // Each row holds whether the check passed, its message, the box concerned and the title. All
    // rows are evaluated before the call, so the message of an empty entryProblem must not be read
    // here.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!entryProblem, entryProblem ? entryProblem->message : QString(), entryBox, NoticeTitle},
                       {setupProblem.isEmpty(), setupProblem, txtPass, NoticeTitle}}))
        return;
    // If this throws, accept() is skipped, so the dialog never reports a shop that was not made.
    CreateInstallation(ctx_.folder, name, password, chkdemo->isChecked());
    accept();
}
