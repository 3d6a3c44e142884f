/*
 * Runs the goods query window: search by one column, show all goods, empty the list, or sort what
 * is listed. Each action passes load a function that makes its query, and load fills the grid.
 * listing_ records which kind of list the grid holds, with the search's column and text beside it,
 * so that sorting can run the same query again in another order. These fields change only after a
 * load that succeeded.
 */
#include "frmchahuo.h"

#include "AppContext.h"
#include "GoodsBoxes.h"
#include "GoodsQueries.h"
#include "ResultGrid.h"
#include "SortOptionBox.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

frmchahuo::frmchahuo(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmchahuo"), QStringLiteral("货品查询"), parent)
{
    QGroupBox* Frame1 = makeGoodsSearch(this);

    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("选择排序"));
    cmbPaixu = SortOptionList(Frame2, QStringLiteral("cmbPaixu"));
    cmdPaixu = NamedButton(Frame2, QStringLiteral("cmdPaixu"), QStringLiteral("排序(&P)"));
    auto* sortLine = new QHBoxLayout(Frame2);
    sortLine->addWidget(cmbPaixu);
    sortLine->addWidget(cmdPaixu);

    QGroupBox* Frame3 = NamedFrame(this, QStringLiteral("Frame3"), QStringLiteral("搜索结果"));
    Grid1 = new ResultGrid(Frame3);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(820, 340);
    auto* resultBox = new QVBoxLayout(Frame3);
    resultBox->addWidget(Grid1);

    cmdDaoChu = NamedButton(this, QStringLiteral("cmdDaoChu"), QStringLiteral("导出(&D)"));
    cmdQing = NamedButton(this, QStringLiteral("cmdQing"), QStringLiteral("清空(&D)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addWidget(Frame2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdDaoChu);
    buttons->addWidget(cmdQing);
    buttons->addWidget(cmdClose);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(Frame3);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    onClick(cmdcha, [this] { search(); });
    onClick(cmdQuan, [this] { showAll(); });
    onClick(cmdQing, [this] { clearList(); });
    onClick(cmdPaixu, [this] { sortList(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    // Enter goes from the column list to the text box, and from there starts the search if
    // something was typed.
    onEnter(cmbCha, [this] { txtCha->setFocus(); });
    onEnterIfFilled(txtCha, [this] { search(); });

    // Comes last because it loads into Grid1, which must exist by then. The grid starts with its
    // header and no goods, and listing_ is set to match.
    clearList();
}

bool frmchahuo::load(const std::function<Query()>& query)
{
    // The query is made inside guard as well, so a failure while preparing it is handled like one
    // while loading. The result tells the callers whether they may update listing_.
    return guard([&] { LoadGrid(*Grid1, query); });
}

void frmchahuo::search()
{
    const QString column = SelectedColumn(cmbCha);
    const QString text = TrimBlanks(txtCha->text());
    // Without an order column, SearchGoods sorts by the searched column: a search in hName comes
    // back in hName order.
    if (load([&] { return SearchGoods(ctx_.database(), column, text); })) {
        listing_ = Listing::Search;
        // Stored for sortList, because the operator may change the search boxes afterwards without
        // searching again.
        searchColumn_ = column;
        searchText_ = text;
    }
}

void frmchahuo::showAll()
{
    if (load([&] { return AllGoods(ctx_.database()); }))
        listing_ = Listing::All;
}

void frmchahuo::clearList()
{
    if (load([&] { return EmptyGoods(ctx_.database()); }))
        listing_ = Listing::Empty;
}

void frmchahuo::sortList()
{
    // Sorting goes by cmbPaixu, not by the search column in cmbCha.
    const QString order = SelectedColumn(cmbPaixu);
    switch (listing_) {
    case Listing::Empty:
        break; // nothing listed, nothing to sort
    case Listing::All:
        // The sort is done by the database, not in the grid, so goods changed since the last load
        // appear with their new values. listing_ stays as it is, since the same kind of list is
        // shown.
        load([&] { return AllGoods(ctx_.database(), order); });
        break;
    case Listing::Search:
        // Uses the stored search. If "A" was searched and "B" has since been typed, the goods
        // matching "A" are the ones sorted.
        load([&] { return SearchGoods(ctx_.database(), searchColumn_, searchText_, order); });
        break;
    }
}

void OpenGoodsQuery(AppContext& ctx, QWidget* parent)
{
    frmchahuo window(ctx, parent);
    window.exec();
}
