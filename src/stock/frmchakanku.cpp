/*
 * Shows the stock list in a grid and replaces its contents as the operator asks. The first showing
 * loads all goods; after that the buttons and the Enter key lead to the full list, a search or an
 * empty list. The three go through LoadGrid with queries of the same columns, and the window keeps
 * no result of its own.
 */
#include "frmchakanku.h"

#include "AppContext.h"
#include "ResultGrid.h"
#include "StockQueries.h"
#include "Text.h"
#include "Widgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmchakanku::frmchakanku(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmchakanku"), QStringLiteral("查看库存"), parent)
{
    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("显示结果"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(560, 380);
    auto* listBox = new QVBoxLayout(Frame1);
    listBox->addWidget(Grid1);

    txtcha = new QLineEdit(this);
    txtcha->setObjectName(QStringLiteral("txtcha"));
    cmdcha = NamedButton(this, QStringLiteral("cmdcha"), QStringLiteral("查询记录(&F)"));
    cmdquan = NamedButton(this, QStringLiteral("cmdquan"), QStringLiteral("查看全部(&Q)"));
    cmdqing = NamedButton(this, QStringLiteral("cmdqing"), QStringLiteral("清空显示(&K)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));

    auto* side = new QVBoxLayout;
    side->addWidget(NamedLabel(this, "Label2", "请在此输入编号"));
    side->addWidget(txtcha);
    side->addSpacing(8);
    for (QPushButton* button : {cmdcha, cmdquan, cmdqing, cmdclose})
        side->addWidget(button);
    side->addStretch();

    auto* body = new QHBoxLayout;
    body->addWidget(Frame1, 1);
    body->addLayout(side);
    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "库存记录", "隶书", 21.75), 0, Qt::AlignCenter);
    window->addLayout(body);
    // Ties the window to the size its layout asks for, so the operator cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);

    onEnterIfFilled(txtcha, [this] { search(); });
    onClick(cmdcha, [this] { search(); });
    onClick(cmdquan, [this] { showAll(); });
    onClick(cmdqing, [this] { clearList(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

void frmchakanku::firstShow()
{
    showAll();
}

void frmchakanku::showAll()
{
    // The query is handed over as a function, so it is prepared inside LoadGrid and not before the
    // call.
    LoadGrid(*Grid1, [this] { return AllStock(ctx_.database()); });
}

void frmchakanku::search()
{
    const QString text = TrimBlanks(txtcha->text());
    if (text.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查询内容不能为空!"));
        txtcha->setFocus();
        return;
    }
    ResultSet found = SearchStock(ctx_.database(), text);
    // The grid is touched only when something was found: a search without a match leaves the
    // earlier list on show and empties the search box instead.
    if (!found.isEmpty()) {
        LoadGrid(*Grid1, std::move(found));
        return;
    }
    Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号信息!"));
    txtcha->clear();
    txtcha->setFocus();
}

void frmchakanku::clearList()
{
    // Loads a result without records rather than wiping the grid, which keeps the column headings.
    LoadGrid(*Grid1, EmptyStock(ctx_.database()));
}

void OpenStockView(AppContext& ctx, QWidget* parent)
{
    frmchakanku window(ctx, parent);
    window.exec();
}
