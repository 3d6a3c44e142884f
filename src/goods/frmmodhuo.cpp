/*
 * Loads one goods row into boxes by its number and writes the boxes back over the row whose ID is
 * in id_. Showing the window fills the choice lists and queues a find for the number it was opened
 * with; a find that succeeds sets both the boxes and the ID. A save then goes through the entry
 * checks, the check for a duplicate number and the overwrite question, in that order, before it
 * writes. Because the row is addressed by ID, the goods number can itself be edited.
 */
#include "frmmodhuo.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsBoxes.h"
#include "GoodsQueries.h"
#include "GoodsUpkeep.h"
#include "NewGoods.h"
#include "NumberFormat.h"
#include "SortOptions.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Finding and saving read the boxes through these two, so blanks around a typed value reach
// neither the lookup nor the stored row.
QString trimmed(const QLineEdit* box)
{
    return TrimBlanks(box->text());
}

QString trimmed(const QComboBox* box)
{
    return TrimBlanks(box->currentText());
}

} // namespace

// The picked number is only kept here; the database is first asked in firstShow().
frmmodhuo::frmmodhuo(AppContext& ctx, const QString& pickedNumber, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmmodhuo"), QStringLiteral("修改货品资料详单"), parent),
      pickedNumber_(pickedNumber)
{
    QGroupBox* Frame1 = makeGoodsBoxes(this);

    txtbak = NamedTextBox(this, QStringLiteral("txtbak"));
    auto* remarkLine = new QHBoxLayout;
    remarkLine->addWidget(NamedLabel(this, "Label9", "备注:"));
    remarkLine->addWidget(txtbak, 1);

    auto* Frame2 = NamedFrame(this, QStringLiteral("Frame2"));
    cmbSelect = new QComboBox(Frame2);
    cmbSelect->setObjectName(QStringLiteral("cmbSelect"));
    cmbSelect->setEditable(false);
    cmbSelect->addItem(SortOptions[0].caption); // it finds by the goods number alone
    cmbSelect->setCurrentIndex(0);
    txtCha = NamedTextBox(Frame2, QStringLiteral("txtCha"));
    cmdCha = NamedButton(Frame2, QStringLiteral("cmdCha"), QStringLiteral("查找(&F)"));
    cmdsave = NamedButton(Frame2, QStringLiteral("cmdsave"), QStringLiteral("保存(&S)"));
    cmdqing = NamedButton(Frame2, QStringLiteral("cmdqing"), QStringLiteral("清空(&Q)"));
    cmdclose = NamedButton(Frame2, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    auto* bottom = new QHBoxLayout(Frame2);
    bottom->addWidget(cmbSelect);
    bottom->addWidget(txtCha, 1);
    bottom->addWidget(cmdCha);
    bottom->addSpacing(16);
    bottom->addWidget(cmdsave);
    bottom->addWidget(cmdqing);
    bottom->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(Frame1);
    window->addLayout(remarkLine);
    window->addWidget(Frame2);
    // The layout holds the window at its size hint, so the user cannot resize it.
    window->setSizeConstraint(QLayout::SetFixedSize);

    onClick(cmdCha, [this] { find(); });
    onClick(cmdsave, [this] { save(); });
    onClick(cmdqing, [this] { clearFields(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    // A box of spaces alone still finds (the goods without a number), unlike other boxes.
    onEnter(txtCha, [this] {
        if (!txtCha->text().isEmpty())
            find();
    });
}

void frmmodhuo::firstShow()
{
    // The lists are filled before the queued find runs, so the goods' own texts are the last thing
    // written into the combo boxes.
    fillGoodsLists(ctx_.database());
    // Once the window is up, so that a goods gone meanwhile is reported over it.
    QTimer::singleShot(0, this, [this] { guard([this] { findPicked(); }); });
}

// Goes through the find box, so the number looked for stays visible and pressing the find button
// reads the same goods again, replacing edits not yet saved.
void frmmodhuo::findPicked()
{
    txtCha->setText(pickedNumber_);
    find();
}

void frmmodhuo::find()
{
    const ResultSet rs = GoodsByNumber(ctx_.database(), trimmed(txtCha));
    if (rs.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("没有找到记录，请重新查找。"), NoticeTitle);
        clearFields();
        return;
    }
    // From here on a save overwrites this row, whatever is typed into the number box afterwards.
    // If several rows came back, the first one is taken.
    id_ = QString::number(rs.value(0, QStringLiteral("ID")).toLongLong());
    // The texts are set instead of list entries being selected, so a category, unit or brand that
    // its list does not hold can still be shown.
    cmb[0]->setEditText(rs.text(0, QStringLiteral("hLeibie")));
    cmb[1]->setEditText(rs.text(0, QStringLiteral("hDanwei")));
    cmb[2]->setEditText(rs.text(0, QStringLiteral("hPinpai")));
    txthNo->setText(rs.text(0, QStringLiteral("hNo")));
    txthName->setText(rs.text(0, QStringLiteral("hName")));
    txthGuige->setText(rs.text(0, QStringLiteral("hGuige")));
    txthNum->setText(rs.text(0, QStringLiteral("hNum")));
    txtRukujia->setText(rs.text(0, QStringLiteral("hRukujia")));
    txtbak->setText(rs.text(0, QStringLiteral("hBak")));
}

// The numbers are checked here because the engine would refuse them only after the
// overwrite question.
bool frmmodhuo::entriesValid()
{
    // The nine conditions below are all worked out before PassesChecks is called, so each must
    // cope with an empty box. The filled checks stand ahead of the number checks so that an empty
    // quantity is reported as missing and not as a bad number.
    const QString quantity = trimmed(txthNum);
    return PassesChecks(*ctx_.dialogs, this,
                        {{IsFilled(cmb[0]), QStringLiteral("货品类别不能为空!"), cmb[0]},
                         {IsFilled(txthNo), QStringLiteral("货品编码不能为空!"), txthNo},
                         {IsFilled(cmb[1]), QStringLiteral("货品单位不能为空!"), cmb[1]},
                         {IsFilled(txthName), QStringLiteral("货品名称不能为空!"), txthName},
                         {IsFilled(cmb[2]), QStringLiteral("货品品牌不能为空!"), cmb[2]},
                         {IsFilled(txtRukujia), QStringLiteral("入库价不能为空!"), txtRukujia},
                         {!quantity.isEmpty(), QStringLiteral("货品数量不能为空!"), txthNum},
                         {IsNumberText(quantity), QStringLiteral("货品数量必须是数字!"), txthNum},
                         {IsNumberText(trimmed(txtRukujia)), QStringLiteral("入库价必须是数字!"), txtRukujia}});
}

// Lookups by number must keep finding one goods.
bool frmmodhuo::numberFree()
{
    // The row's own ID goes along so that saving a goods under its unchanged number is not refused
    // as a duplicate.
    return PassesChecks(*ctx_.dialogs, this,
                        {{!NumberTakenByOther(ctx_.database(), trimmed(txthNo), id_.toLongLong()),
                          QStringLiteral("已经存在编号[") + txthNo->text() + QStringLiteral("]的货物,请重新输入。"),
                          txthNo, NoticeTitle}});
}

void frmmodhuo::save()
{
    // An empty ID would turn into row 0 in toLongLong() further down, so the save ends here.
    if (id_.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请查找需要修改的记录。"), NoticeTitle);
        return;
    }
    // The database is asked about the number only once the entries pass, and the overwrite
    // question comes last, so nobody confirms a save that is then refused.
    if (!entriesValid() || !numberFree())
        return;
    if (!Ask(*ctx_.dialogs, this, QStringLiteral("保存将覆盖原来的记录，您确实要保存吗？"), WarningTitle))
        return;
    const QString remark = trimmed(txtbak);
    // Matched to the members by position: category follows the number, while unit and brand come
    // after the specification. All are texts, so two swapped entries would still compile. A remark
    // of blanks only is trimmed to nothing and stored as PendingRemark.
    const GoodsDetails details{trimmed(txthNo),  trimmed(cmb[0]),   trimmed(txthName),
                               trimmed(txthGuige), trimmed(cmb[1]), trimmed(cmb[2]),
                               trimmed(txthNum), trimmed(txtRukujia),
                               remark.isEmpty() ? PendingRemark : remark};
    // The row can be deleted elsewhere while the window is open. The boxes keep their contents
    // then.
    if (SaveGoodsDetails(ctx_.database(), id_.toLongLong(), details) == SaveOutcome::Gone) {
        Notice(*ctx_.dialogs, this, QStringLiteral("数据库中这条记录已经不存在，无法修改，请重新查找。"), NoticeTitle);
        return;
    }
    Notice(*ctx_.dialogs, this, QStringLiteral("修改成功！"), NoticeTitle);
}

void frmmodhuo::clearFields()
{
    // The remark box belongs to this window and is not one of the shared goods boxes, so it is
    // cleared separately.
    clearGoodsBoxes();
    txtbak->clear();
}
