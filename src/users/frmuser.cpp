/*
 * Maintains the operator accounts from a grid and a set of entry boxes. Clicking a row copies it
 * into the locked boxes; editing then opens the name and the flag, while adding opens the password
 * boxes as well. The grid's current row, not the name box, identifies the operator that an edit or
 * a delete applies to. After an add or an edit the grid is reloaded from the table, so it shows
 * what was stored.
 */
#include "frmuser.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "NewOperatorCheck.h"
#include "OperatorAdmin.h"
#include "Operators.h"
#include "PasswordBox.h"
#include "ResultGrid.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Must equal the word OperatorList puts in its rights column; otherwise pickRow would show
// administrators with the flag cleared, and confirming an edit would then take their rights away.
const QString AdminRights = QStringLiteral("管理员");

} // namespace

frmuser::frmuser(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmuser"), QStringLiteral("用户管理"), parent)
{
    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setFixedSize(330, 220);
    txtName = new QLineEdit(Frame1);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtPass = PasswordBox(Frame1, QStringLiteral("txtPass"));
    txtRPass = PasswordBox(Frame1, QStringLiteral("txtRPass"));
    // Limits typing to the column width for the name. The passwords get the same 20, so one that
    // is too long is reported by NewOperatorProblem instead of being silently cut at 16.
    for (QLineEdit* box : {txtName, txtPass, txtRPass})
        box->setMaxLength(OperatorBoxLength);
    chkifguanli = new QCheckBox(QStringLiteral("是否是管理员"), Frame1);
    chkifguanli->setObjectName(QStringLiteral("chkifguanli"));
    cmdAdd = NamedButton(Frame1, QStringLiteral("cmdAdd"), QStringLiteral("添加(&A)"));
    cmdedit = NamedButton(Frame1, QStringLiteral("cmdedit"), QStringLiteral("修改(&E)"));
    // Shares Alt+E with the edit button. As only one of the two is visible, the key first starts
    // an edit and then confirms it.
    cmdqueren = NamedButton(Frame1, QStringLiteral("cmdqueren"), QStringLiteral("确认(&E)"));
    cmdDel = NamedButton(Frame1, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"));
    cmdClose = NamedButton(Frame1, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));

    onClick(cmdAdd, [this] { addOperator(); });
    onClick(cmdedit, [this] { startEditing(); });
    onClick(cmdqueren, [this] { confirmEdit(); });
    onClick(cmdDel, [this] { deleteOperator(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(Grid1, &ResultGrid::rowClicked, this, [this](int row) { guard([&] { pickRow(row); }); });
    enterMovesTo(txtName, txtPass);
    enterMovesTo(txtPass, txtRPass);
    enterMovesTo(txtRPass, chkifguanli);

    auto* fields = new QGridLayout;
    AddLabelledBox(fields, 0, 0, "Label2", "用户名：", txtName);
    AddLabelledBox(fields, 1, 0, "Label3", "密码：", txtPass);
    AddLabelledBox(fields, 2, 0, "Label4", "重复密码：", txtRPass);
    fields->addWidget(chkifguanli, 3, 1);
    fields->setColumnMinimumWidth(1, 160);
    fields->setVerticalSpacing(10);
    auto* buttons = new QGridLayout;
    buttons->addWidget(cmdAdd, 0, 0);
    buttons->addWidget(cmdedit, 0, 1); // one place for both: exactly one is visible
    buttons->addWidget(cmdqueren, 0, 1);
    buttons->addWidget(cmdDel, 1, 0);
    buttons->addWidget(cmdClose, 1, 1);
    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addStretch();
    right->addLayout(buttons);
    auto* left = new QVBoxLayout;
    left->addWidget(NamedLabel(Frame1, "Label1", "用户列表"));
    left->addWidget(Grid1);
    auto* frame = new QHBoxLayout(Frame1);
    frame->addLayout(left);
    frame->addSpacing(12);
    frame->addLayout(right);
    auto* window = new QVBoxLayout(this);
    window->addWidget(Frame1);
    window->setSizeConstraint(QLayout::SetFixedSize);

    // Starts locked with the edit button showing, the same state pickRow returns to.
    setBoxesOpen(false, true);
    showConfirm(false);
}

void frmuser::firstShow()
{
    fillGrid();
}

void frmuser::fillGrid()
{
    LoadGrid(*Grid1, OperatorList(ctx_.database()));
}

// With withPasswords false the password boxes are left as they are, not locked.
void frmuser::setBoxesOpen(bool open, bool withPasswords)
{
    txtName->setEnabled(open);
    chkifguanli->setEnabled(open);
    if (withPasswords) {
        txtPass->setEnabled(open);
        txtRPass->setEnabled(open);
    }
}

void frmuser::showConfirm(bool confirm)
{
    cmdedit->setVisible(!confirm);
    cmdqueren->setVisible(confirm);
}

// The name as the grid shows it, which during an edit is still the old one.
QString frmuser::currentName() const
{
    return Grid1->cellText(Grid1->currentRow(), 0);
}

// Also abandons an edit in progress: whatever was typed over the name is replaced by the clicked
// row's values.
void frmuser::pickRow(int row)
{
    setBoxesOpen(false, true);
    showConfirm(false);
    txtName->setText(Grid1->cellText(row, 0));
    chkifguanli->setChecked(Grid1->cellText(row, 2) == AdminRights);
}

void frmuser::addOperator()
{
    // Every press opens the boxes first, so the first press right after opening reports
    // the empty name with the boxes ready for it.
    setBoxesOpen(true, true);
    // The name is trimmed here because it is both looked up and stored in this form. The password
    // goes on as typed; AddOperator trims it when hashing.
    const QString name = TrimBlanks(txtName->text());
    const QString password = txtPass->text();
    const auto problem = NewOperatorProblem(name, password, txtRPass->text());
    // Without a problem this falls to txtPass, which does not matter because the check then
    // passes.
    QLineEdit* problemBox = problem && problem->box == OperatorEntryProblem::Box::Name ? txtName : txtPass;
    if (!PassesChecks(*ctx_.dialogs, this, {{!problem, problem ? problem->message : QString(), problemBox, NoticeTitle}}))
        return;
    // Only once the entries pass: a failing engine is reported after them.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!OperatorExists(ctx_.database(), name),
                        QStringLiteral("已经存在用户名[%1]，请重新输入。").arg(name), txtName, NoticeTitle}}))
        return;
    // Reached only when both groups of checks pass. If the insert throws, the boxes keep their
    // contents and the grid is not reloaded.
    AddOperator(ctx_.database(), name, password, chkifguanli->isChecked());
    fillGrid();
    for (QLineEdit* box : {txtName, txtPass, txtRPass})
        box->clear();
}

// Swaps in the confirm button and opens the name and the flag; nothing is written until
// confirmEdit. Passwords are not changed from here.
void frmuser::startEditing()
{
    showConfirm(true);
    setBoxesOpen(true, false);
    txtName->setFocus();
}

void frmuser::confirmEdit()
{
    // Taken from the grid because the box may already hold the new name. With "Li" in the row and
    // "Wang" in the box, the update renames "Li" to "Wang".
    const QString current = currentName();
    setBoxesOpen(true, false);
    const QString name = TrimBlanks(txtName->text());
    if (name.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请选择要修改的用户!"));
        return;
    }
    // An unchanged name passes, so the administrator flag can be altered on its own.
    if (NameTakenByOther(ctx_.database(), name, current)) {
        Notice(*ctx_.dialogs, this, QStringLiteral("用户名有重复,请重新输入!"));
        return;
    }
    UpdateOperator(ctx_.database(), current, name, chkifguanli->isChecked());
    Notice(*ctx_.dialogs, this, QStringLiteral("修改成功!"));
    // The confirm button stays in place after the update; clicking a row brings the edit button
    // back.
    fillGrid();
}

void frmuser::deleteOperator()
{
    const QString name = currentName();
    if (name.isEmpty())
        return; // the blank row of an empty list holds no operator
    // By the key: the signed-in account may have been renamed since, and another given its old name.
    if (OperatorKey(ctx_.database(), name) == ctx_.session.operatorId) {
        Notice(*ctx_.dialogs, this, QStringLiteral("当前登陆用户不能删除!"));
        return;
    }
    if (!Ask(*ctx_.dialogs, this, QStringLiteral("您确实要删除用户[%1]吗？").arg(name), WarningTitle))
        return;
    DeleteOperator(ctx_.database(), name);
    // Comes after the statement, so that if the delete throws, the operator stays in the list.
    Grid1->removeRow(Grid1->currentRow());
}

void OpenUserAdmin(AppContext& ctx, QWidget* parent)
{
    frmuser window(ctx, parent);
    window.exec();
}
