/*
 * Lists goods in a grid, either all of them or those matching a search on one column, and deletes
 * or edits the one in the current row. The grid starts out from an empty result, and each query
 * loads it anew. Deleting and editing take the goods' ID from the current row; once the editor
 * closes, that row alone is read again.
 */
#include "frmxiugai.h"

#include "AppContext.h"
#include "GoodsBoxes.h"
#include "GoodsQueries.h"
#include "GoodsUpkeep.h"
#include "ResultGrid.h"
#include "SortOptionBox.h"
#include "Text.h"
#include "Widgets.h"
#include "frmmodhuo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tied to the column order of the goods queries: if that order changes, the editor would be opened
// on the text of another column.
constexpr int numberColumn = 2; // 货品编号

} // namespace

frmxiugai::frmxiugai(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmxiugai"), QStringLiteral("货品资料修改"), parent)
{
    QGroupBox* Frame1 = makeGoodsSearch(this);

    cmdModify = NamedButton(this, QStringLiteral("cmdModify"), QStringLiteral("修改(&M)"));
    cmdDel = NamedButton(this, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));

    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("搜索结果"));
    Grid1 = new ResultGrid(Frame2);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(820, 340);
    auto* resultBox = new QVBoxLayout(Frame2);
    resultBox->addWidget(Grid1);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addWidget(cmdModify);
    top->addWidget(cmdDel);
    top->addWidget(cmdClose);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addWidget(Frame2);
    window->setSizeConstraint(QLayout::SetFixedSize);

    onClick(cmdcha, [this] { search(); });
    onClick(cmdQuan, [this] { showAll(); });
    onClick(cmdDel, [this] { deleteGoods(); });
    onClick(cmdModify, [this] { modifyGoods(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    // Without a current record a double click does nothing, while the modify button shows a notice
    // for the same case.
    connect(Grid1, &ResultGrid::rowDoubleClicked, this, [this] {
        if (CurrentKey(*Grid1))
            guard([this] { modifyGoods(); });
    });
    onEnter(cmbCha, [this] { txtCha->setFocus(); });
    // Unlike the goods query, Enter searches an empty box too.
    onEnter(txtCha, [this] { search(); });

    guard([this] { LoadGrid(*Grid1, EmptyGoods(ctx_.database())); });
}

void frmxiugai::search()
{
    const QString& column = SelectedColumn(cmbCha);
    LoadGrid(*Grid1, [&] { return SearchGoods(ctx_.database(), column, TrimBlanks(txtCha->text())); });
}

void frmxiugai::showAll()
{
    LoadGrid(*Grid1, [this] { return AllGoods(ctx_.database()); });
}

void frmxiugai::deleteGoods()
{
    // The helper works out the current record and passes its ID back; only the goods' own delete
    // is supplied here.
    DeleteCurrentRecord(*ctx_.dialogs, this, *Grid1, [this](qint64 id) { DeleteGoods(ctx_.database(), id); });
}

void frmxiugai::modifyGoods()
{
    const std::optional<qint64> id = CurrentKey(*Grid1);
    if (!id) {
        Notice(*ctx_.dialogs, this, QStringLiteral("没有可以修改的记录!"));
        return;
    }
    {
        frmmodhuo editor(ctx_, Grid1->cellText(Grid1->currentRow(), numberColumn), this);
        // Set before the editor shows; a find that succeeds there replaces it with the ID of the
        // row found by number.
        editor.setId(QString::number(*id));
        editor.exec();
    }
    // Done however the editor was closed: it stays open after a save, so its closing does not tell
    // whether anything was written.
    refreshCurrentRow();
}

// Only the picked row is read again; goods gone meanwhile leave the list as a delete does.
void frmxiugai::refreshCurrentRow()
{
    // The row is read again by ID because the number may just have been edited: a goods changed
    // from A1 to A2 is still found.
    const std::optional<qint64> id = CurrentKey(*Grid1);
    if (!id)
        return;
    const int row = Grid1->currentRow();
    const ResultSet record = GoodsGridRow(ctx_.database(), *id);
    if (record.isEmpty())
        Grid1->removeRow(row);
    else
        Grid1->replaceRow(row, record);
}

void OpenGoodsUpkeep(AppContext& ctx, QWidget* parent)
{
    frmxiugai window(ctx, parent);
    window.exec();
}
