/*
 * Lists purchases in a grid, all of them or those of one day, and deletes the current one. The
 * constructor builds the widgets and wires the buttons, and firstShow() fills the grid with the
 * full list. Both ways of listing hand LoadGrid a function that makes the query, and deletion
 * hands DeleteCurrentRecord one that takes the record number.
 */
#include "frmjhjl.h"

#include "AppContext.h"
#include "DatePicker.h"
#include "PurchaseRecords.h"
#include "RecordWidgets.h"
#include "ResultGrid.h"
#include "Widgets.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmjhjl::frmjhjl(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmjhjl"), QStringLiteral("进货记录"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("显示结果"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(760, 330);
    (new QVBoxLayout(Frame1))->addWidget(Grid1);

    dt = DatePicker(this, QStringLiteral("dt"));
    cmdsou = SearchButton(this, QStringLiteral("cmdsou"));
    cmdquan = NamedButton(this, QStringLiteral("cmdquan"), QStringLiteral("显示全部(&A)"));
    cmddel = NamedButton(this, QStringLiteral("cmddel"), QStringLiteral("删除(&D)"));
    cmdrefresh = NamedButton(this, QStringLiteral("cmdrefresh"), QStringLiteral("刷新记录(&R)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    // Made without a parent: addLayout below hands it to the window's layout, which then owns it.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dt);
    bottom->addWidget(cmdsou);
    bottom->addStretch();
    for (QPushButton* b : {cmdquan, cmddel, cmdrefresh, cmdclose})
        bottom->addWidget(b);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("进货记录"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addWidget(Frame1);
    window->addLayout(bottom);
    // Ties the dialog to its size hint, so the user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);

    cmddel->setEnabled(ctx.session.isAdmin);
    onClick(cmdsou, [this] { searchDay(); });
    // Refresh is the day search again, so after the full list it narrows the grid to the picked
    // day.
    onClick(cmdrefresh, [this] { searchDay(); });
    onClick(cmdquan, [this] { showAll(); });
    onClick(cmddel, [this] { deleteRecord(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

void frmjhjl::firstShow()
{
    showAll();
}

void frmjhjl::showAll()
{
    LoadGrid(*Grid1, [this] { return AllPurchases(ctx_.database()); });
}

void frmjhjl::searchDay()
{
    LoadGrid(*Grid1, [this] { return PurchasesOfDay(ctx_.database(), dt->date()); });
}

void frmjhjl::deleteRecord()
{
    DeleteCurrentRecord(*ctx_.dialogs, this, *Grid1, [this](qint64 jid) { DeletePurchase(ctx_.database(), jid); });
}

void OpenPurchaseRecords(AppContext& ctx, QWidget* parent)
{
    // exec() blocks until the window closes, so a local object is enough and it is gone on return.
    frmjhjl window(ctx, parent);
    window.exec();
}
