/*
 * Lists goods that are short of stock and reloads that list on the first showing, on request and
 * after the minimums have been edited in their own dialog. It keeps no data outside the grid. A
 * separate function turns the number of low goods into a short note without opening the window.
 */
#include "frmyujing.h"

#include "AppContext.h"
#include "MinimumStock.h"
#include "ResultGrid.h"
#include "Widgets.h"
#include "frmzuidi.h"

#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmyujing::frmyujing(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmyujing"), QStringLiteral("库存预警"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("库存不足的货品"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(760, 360);
    (new QVBoxLayout(Frame1))->addWidget(Grid1);

    cmdshezhi = NamedButton(this, QStringLiteral("cmdshezhi"), QStringLiteral("设置最低库存(&S)"));
    cmdrefresh = NamedButton(this, QStringLiteral("cmdrefresh"), QStringLiteral("刷新(&R)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdshezhi, cmdrefresh, cmdclose})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("库存预警"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addWidget(Frame1);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    // Decided once while the window is built, from the session's administrator flag.
    cmdshezhi->setEnabled(ctx.session.isAdmin);
    onClick(cmdshezhi, [this] { setMinimums(); });
    onClick(cmdrefresh, [this] { refresh(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

void frmyujing::firstShow()
{
    refresh();
}

void frmyujing::refresh()
{
    // Today's date is read at each load, so a window left open past midnight uses the new day at
    // the next refresh.
    LoadGrid(*Grid1, [this] { return LowStockList(ctx_.database(), QDate::currentDate()); });
}

void frmyujing::setMinimums()
{
    // Returns only when the modal dialog is closed, so the refresh below already sees the minimums
    // saved in it. It runs even if nothing was changed.
    OpenMinimumStock(ctx_, this);
    refresh();
}

void OpenStockAlerts(AppContext& ctx, QWidget* parent)
{
    frmyujing window(ctx, parent);
    window.exec();
}

QString LowStockNote(const AppContext& ctx)
{
    // A count of 0 gives a null string, so a caller can test isEmpty(); a count of 3 gives "库存预警:
    // 3 种货品库存不足".
    const qint64 low = LowStockCount(ctx.database());
    return low == 0 ? QString() : QStringLiteral("库存预警: %1 种货品库存不足").arg(low);
}
