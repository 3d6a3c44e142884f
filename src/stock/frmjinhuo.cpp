/*
 * Takes the entries of one delivery and books them on goods the catalogue already holds. Enter in
 * the number box fetches the goods and fills in what the catalogue knows; the operator adds
 * quantity and person, and book checks the texts and passes them to BookPurchase. Name, category,
 * unit, specification and brand are there to be read: the booking does not receive them. The boxes
 * are the only state, so each step reads them afresh.
 */
#include "frmjinhuo.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "GoodsBoxes.h"
#include "PurchaseBooking.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmjinhuo::frmjinhuo(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmjinhuo"), QStringLiteral("进货单"), parent)
{
    // Created in reading order, which is also the Tab order.
    txthNo = NamedTextBox(this, QStringLiteral("txthNo"));
    txthName = NamedTextBox(this, QStringLiteral("txthName"));
    // The three positions are fixed: firstShow fills them and lookUpGoods sets them by index, so 0
    // stays the category, 1 the unit and 2 the brand.
    cmb[0] = NamedEditableList(this, QStringLiteral("cmb(0)"));
    cmb[1] = NamedEditableList(this, QStringLiteral("cmb(1)"));
    txthGuige = NamedTextBox(this, QStringLiteral("txthGuige"));
    cmb[2] = NamedEditableList(this, QStringLiteral("cmb(2)"));
    txthNum = NamedTextBox(this, QStringLiteral("txthNum"));
    txtRukujia = NamedTextBox(this, QStringLiteral("txtRukujia"));
    dt = new QDateEdit(QDate::currentDate(), this);
    dt->setObjectName(QStringLiteral("dt"));
    dt->setCalendarPopup(true);
    txthRen = NamedTextBox(this, QStringLiteral("txthRen"));
    txtbak = NamedTextBox(this, QStringLiteral("txtbak"));

    auto* Frame1 = NamedFrame(this, QStringLiteral("Frame1"));
    cmdadd = NamedButton(Frame1, QStringLiteral("cmdadd"), QStringLiteral("添加(&M)"));
    cmdqing = NamedButton(Frame1, QStringLiteral("cmdqing"), QStringLiteral("清空(&Q)"));
    cmdclose = NamedButton(Frame1, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout(Frame1);
    buttons->addStretch();
    buttons->addWidget(cmdadd);
    buttons->addWidget(cmdqing);
    buttons->addWidget(cmdclose);
    buttons->addStretch();

    onClick(cmdadd, [this] { book(); });
    onClick(cmdqing, [this] { clearFields(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    onEnterIfFilled(txthNo, [this] { lookUpGoods(); });
    // Passes over price and date, which the lookup and the constructor have already filled in.
    enterMovesTo(txthNum, txthRen);
    // This only helps while typing; book still tests the whole text with IsNumberText.
    filterKeys(txthNum, IsNonDecimalKey);

    auto* grid = new QGridLayout(this);
    grid->addWidget(NamedLabel(this, "Label1", "进货单", "隶书", 21.75), 0, 0, 1, 4, Qt::AlignCenter);
    AddLabelledBox(grid, 1, 0, "Label2", "货品编码:", txthNo);
    AddLabelledBox(grid, 1, 1, "Label3", "货品名称:", txthName);
    AddLabelledBox(grid, 2, 0, "Label4", "货品类别:", cmb[0]);
    AddLabelledBox(grid, 2, 1, "Label5", "货品单位:", cmb[1]);
    AddLabelledBox(grid, 3, 0, "Label6", "货品规格:", txthGuige);
    AddLabelledBox(grid, 3, 1, "Label7", "货品品牌:", cmb[2]);
    AddLabelledBox(grid, 4, 0, "Label8", "进货数量:", txthNum);
    AddLabelledBox(grid, 4, 1, "Label9", "入库价:", txtRukujia);
    AddLabelledBox(grid, 5, 0, "Label10", "进货时间:", dt);
    AddLabelledBox(grid, 5, 1, "Label11", "进货人:", txthRen);
    grid->addWidget(NamedLabel(this, "Label12", "备注:"), 6, 0, Qt::AlignRight);
    grid->addWidget(txtbak, 6, 1, 1, 3);
    grid->addWidget(Frame1, 7, 0, 1, 4);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 170);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void frmjinhuo::firstShow()
{
    // Entry i fills cmb[i], so this order has to follow that of the boxes.
    const ParameterList lists[] = {ParameterList::Category, ParameterList::Unit, ParameterList::Brand};
    for (size_t i = 0; i < cmb.size(); ++i)
        FillParameterList(cmb[i], ctx_.database(), lists[i]);
}

void frmjinhuo::lookUpGoods()
{
    const ResultSet rs = GoodsByNumber(ctx_.database(), TrimBlanks(txthNo->text()));
    if (rs.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        // This empties the unknown number too, along with person and remark; the date stays.
        clearFields();
        return;
    }
    txthName->setText(rs.text(0, QStringLiteral("hName")));
    cmb[0]->setEditText(rs.text(0, QStringLiteral("hLeibie")));
    cmb[1]->setEditText(rs.text(0, QStringLiteral("hDanwei")));
    txthGuige->setText(rs.text(0, QStringLiteral("hGuige")));
    cmb[2]->setEditText(rs.text(0, QStringLiteral("hPinpai")));
    // A proposal the operator may overwrite. A changed price goes into the purchase row alone, and
    // the stock goes on being valued at the catalogue's price.
    txtRukujia->setText(rs.text(0, QStringLiteral("hRukujia")));
    txtbak->setText(rs.text(0, QStringLiteral("hBak")));
    // The quantity is the first thing the catalogue cannot supply.
    txthNum->setFocus();
}

void frmjinhuo::book()
{
    // The values follow the member order of PurchaseEntry. All but the date are strings, so two of
    // them swapped, such as price and quantity, would still compile and be booked wrongly.
    const PurchaseEntry entry{dt->date(),
                              TrimBlanks(txthNo->text()),
                              TrimBlanks(txthRen->text()),
                              TrimBlanks(txtRukujia->text()),
                              TrimBlanks(txthNum->text()),
                              TrimBlanks(txtbak->text())};
    // The empty test stands before the number test so that a missing quantity gets its own
    // message. The goods number is not tested here, because the booking itself looks it up.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!entry.person.isEmpty(), QStringLiteral("进货人不能为空!"), txthRen},
                       {!entry.quantity.isEmpty(), QStringLiteral("进货数量不能为空!"), txthNum},
                       {IsNumberText(entry.quantity), QStringLiteral("进货数量必须是数字!"), txthNum},
                       {IsNumberText(entry.price), QStringLiteral("入库价必须是数字!"), txtRukujia}}))
        return;

    const BookingOutcome outcome = BookPurchase(ctx_.database(), entry);
    // Reached when the number is not in the catalogue at the moment of booking, even if an earlier
    // lookup found it. The entries stay in the boxes for correction.
    if (outcome == BookingOutcome::UnknownGoods) {
        Notice(*ctx_.dialogs, this, QStringLiteral("货品信息里不包括此名称!请先填加货品信息。"));
        return;
    }
    Notice(*ctx_.dialogs, this, QStringLiteral("添加记录成功!"));
}

void frmjinhuo::clearFields()
{
    for (QLineEdit* box : {txthNo, txthGuige, txthName, txthNum, txthRen, txtRukujia, txtbak})
        box->clear();
    for (QComboBox* box : cmb) {
        // Dropping the selection and emptying the text are separate steps, since an editable list
        // can hold typed text that matches no item.
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void OpenPurchaseReceipt(AppContext& ctx, QWidget* parent)
{
    frmjinhuo window(ctx, parent);
    window.exec();
}
