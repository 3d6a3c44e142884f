/*
 * Asks for a goods number, looks it up and leaves a decision that the caller reads after the
 * window has closed. A taken number offers the purchase receipt, a new one leads to goods entry,
 * and an empty one keeps the window open. OpenNewGoods() runs the window and then opens what was
 * chosen.
 */
#include "frmyanzheng.h"

#include "AppContext.h"
#include "NewGoods.h"
#include "Text.h"
#include "Widgets.h"
#include "frmaddhuo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmyanzheng::frmyanzheng(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmyanzheng"), QStringLiteral("验证编号"), parent)
{
    QLabel* Label1 = NamedLabel(this, "Label1", "请输入您想要添加的货品信息编号,以确定数据库内不会重复:", "宋体", 10.5);
    Label1->setWordWrap(true);
    txtyanzheng = new QLineEdit(this);
    txtyanzheng->setObjectName(QStringLiteral("txtyanzheng"));
    cmdok = NamedButton(this, QStringLiteral("cmdok"), QStringLiteral("确定(&O)"));
    cmdcancel = NamedButton(this, QStringLiteral("cmdcancel"), QStringLiteral("取消(&C)"));

    onClick(cmdok, [this] { check(); });
    connect(cmdcancel, &QPushButton::clicked, this, &QDialog::close);
    // Enter on an empty box asks for the number without a database lookup; the OK button goes
    // straight to check().
    onEnter(txtyanzheng, [this] {
        if (IsFilled(txtyanzheng))
            check();
        else
            askForNumber();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdok);
    buttons->addWidget(cmdcancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(txtyanzheng);
    layout->addLayout(buttons);
    setFixedWidth(360);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmyanzheng::askForNumber()
{
    Notice(*ctx_.dialogs, this, QStringLiteral("请输入验证编号内容!"));
    txtyanzheng->setFocus();
}

void frmyanzheng::closeFor(Next next)
{
    // Stored before close(), which ends exec() and lets the caller read it. Closing by the cancel
    // button skips this and leaves Nothing.
    next_ = next;
    close();
}

void frmyanzheng::check()
{
    const QString number = TrimBlanks(txtyanzheng->text());
    if (GoodsNumberTaken(ctx_.database(), number)) {
        const Answer answer = ctx_.dialogs->message(
            this, InfoTitle, QStringLiteral("已经存在编号[") + number + QStringLiteral("]的货物,如果确实需要输入,请选择进货单。"),
            MessageIcon::Information, MessageButtons::OkCancel);
        // Declining closes the window too, with nothing to open next.
        return closeFor(answer == Answer::Ok ? Next::PurchaseReceipt : Next::Nothing);
    }
    // The one way through check() that leaves the window open.
    if (number.isEmpty())
        return askForNumber();
    Notice(*ctx_.dialogs, this, QStringLiteral("数据库内不存在该货品信息,可以输入。"));
    closeFor(Next::GoodsEntry);
}

void OpenNewGoods(AppContext& ctx, QWidget* parent, const WindowOpener& openPurchaseReceipt)
{
    frmyanzheng numberCheck(ctx, parent);
    numberCheck.exec();
    switch (numberCheck.next()) {
    case frmyanzheng::Next::PurchaseReceipt:
        openPurchaseReceipt(parent);
        break;
    case frmyanzheng::Next::GoodsEntry:
        // The number just checked is not handed on; the entry window gets only the context and the
        // parent.
        OpenGoodsEntry(ctx, parent);
        break;
    case frmyanzheng::Next::Nothing:
        break;
    }
}
