/*
 * Runs the window for entering new goods. The constructor builds the controls and links them, and
 * firstShow loads the three lists. addGoods trims the input, checks it, looks for a number already
 * in use, stores the row and empties the boxes for the next goods. A failed check returns early
 * and leaves the typed text in place.
 */
#include "frmaddhuo.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsBoxes.h"
#include "NewGoods.h"
#include "NumberFormat.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmaddhuo::frmaddhuo(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmaddhuo"), QStringLiteral("添加货品资料"), parent)
{
    QGroupBox* Frame1 = makeGoodsBoxes(this);
    txtbak = NamedTextBox(this, QStringLiteral("txtbak"));

    auto* Frame2 = NamedFrame(this, QStringLiteral("Frame2"));
    cmdadd = NamedButton(Frame2, QStringLiteral("cmdadd"), QStringLiteral("添加(&M)"));
    cmdqing = NamedButton(Frame2, QStringLiteral("cmdqing"), QStringLiteral("清空(&Q)"));
    cmdclose = NamedButton(Frame2, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));

    onClick(cmdadd, [this] { addGoods(); });
    onClick(cmdqing, [this] { clearFields(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    // Each pair sends Enter from the first box to the second, from category through to the remark.
    // The chain follows the grid's reading order, so a box added there needs its two neighbours
    // relinked here.
    const std::pair<QWidget*, QWidget*> enterOrder[] = {
        {cmb[0], txthNo}, {txthNo, txthGuige}, {txthGuige, cmb[1]},  {cmb[1], txthName},
        {txthName, cmb[2]}, {cmb[2], txthNum}, {txthNum, txtRukujia}, {txtRukujia, txtbak},
    };
    for (const auto& [box, next] : enterOrder)
        enterMovesTo(box, next);
    // This window sets a key filter on the price box only; the quantity is checked when addGoods
    // runs.
    filterKeys(txtRukujia, IsNonDecimalKey);


    auto* buttons = new QHBoxLayout(Frame2);
    buttons->addStretch();
    buttons->addWidget(cmdadd);
    buttons->addWidget(cmdqing);
    buttons->addWidget(cmdclose);
    buttons->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(Frame1, 0, 0, 1, 2);
    layout->addWidget(NamedLabel(this, "Label9", "备注:"), 1, 0, Qt::AlignRight);
    layout->addWidget(txtbak, 1, 1);
    layout->addWidget(Frame2, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmaddhuo::firstShow()
{
    fillGoodsLists(ctx_.database());
}

void frmaddhuo::addGoods()
{
    // The values are matched to NewGoodsEntry by position, and every field is a QString, so a
    // swapped pair would compile unnoticed. Price is fourth, ahead of category, and cmb[2], the
    // brand, comes after the quantity.
    const NewGoodsEntry entry{TrimBlanks(txthNo->text()),        TrimBlanks(txthName->text()),
                              TrimBlanks(txthGuige->text()),     TrimBlanks(txtRukujia->text()),
                              TrimBlanks(cmb[0]->currentText()), TrimBlanks(cmb[1]->currentText()),
                              TrimBlanks(txthNum->text()),       TrimBlanks(cmb[2]->currentText()),
                              TrimBlanks(txtbak->text())};
    // In this order; the first that fails is the one reported. The last three keep text
    // that is no number (the price filter lets "1.2.3" through) out of the number columns.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!entry.category.isEmpty(), QStringLiteral("货品类别不能为空!"), cmb[0]},
                       {!entry.number.isEmpty(), QStringLiteral("货品编码不能为空!"), txthNo},
                       {!entry.unit.isEmpty(), QStringLiteral("货品单位不能为空!"), cmb[1]},
                       {!entry.name.isEmpty(), QStringLiteral("货品名称不能为空!"), txthName},
                       {!entry.brand.isEmpty(), QStringLiteral("货品品牌不能为空!"), cmb[2]},
                       {!entry.price.isEmpty(), QStringLiteral("入库价不能为空!"), txtRukujia},
                       {!entry.quantity.isEmpty(), QStringLiteral("货品数量不能为空!"), txthNum},
                       {IsNumberText(entry.quantity), QStringLiteral("货品数量必须是数字!"), txthNum},
                       {IsNumberText(entry.price), QStringLiteral("入库价必须是数字!"), txtRukujia}}))
        return;
    // Kept apart from the checks above because the arguments are evaluated before the call: in one
    // list, the catalogue would be queried even for an empty number.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!GoodsNumberTaken(ctx_.database(), entry.number),
                        QStringLiteral("已经存在编号[") + txthNo->text()
                            + QStringLiteral("]的货物,如果您确实需要输入,请选择进货单。"),
                        txthNo, NoticeTitle}}))
        return;
    // LeadingNumber reads price and quantity in here, which is why both had to pass IsNumberText
    // first.
    AddNewGoods(ctx_.database(), entry);
    Notice(*ctx_.dialogs, this, QStringLiteral("记录添加成功!"));
    clearFields();
    // Category starts the Enter chain, so the next goods can be typed straight away.
    cmb[0]->setFocus();
}

void frmaddhuo::clearFields()
{
    clearGoodsBoxes();
    txtbak->clear();
}

void OpenGoodsEntry(AppContext& ctx, QWidget* parent)
{
    // The window lives on the stack and exec returns only once it is closed, so each opening
    // starts with empty boxes.
    frmaddhuo window(ctx, parent);
    window.exec();
}
