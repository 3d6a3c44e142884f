/*
 * Looks up, saves and removes the minimum stock of one goods number at a time. Nothing is
 * remembered between steps: each action reads the number from its box and passes it through
 * goodsFound() before touching the stored minimum. Saving or removing therefore needs no lookup
 * beforehand.
 */
#include "frmzuidi.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsQueries.h"
#include "MinimumStock.h"
#include "NumberFormat.h"
#include "Text.h"
#include "Widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmzuidi::frmzuidi(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmzuidi"), QStringLiteral("最低库存"), parent)
{
    txtbianhao = NamedTextBox(this, QStringLiteral("txtbianhao"));
    lblhuopin = NamedLabel(this, QStringLiteral("lblhuopin"), {});
    lblhuopin->setMinimumWidth(260);
    txtzuidi = NamedTextBox(this, QStringLiteral("txtzuidi"));
    cmdbaocun = NamedButton(this, QStringLiteral("cmdbaocun"), QStringLiteral("保存(&S)"));
    cmdshanchu = NamedButton(this, QStringLiteral("cmdshanchu"), QStringLiteral("取消最低库存(&D)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));

    auto* boxes = new QGridLayout;
    AddLabelledBox(boxes, 0, 0, "Label2", "货品编号:", txtbianhao);
    boxes->addWidget(lblhuopin, 1, 1);
    AddLabelledBox(boxes, 2, 0, "Label3", "最低库存:", txtzuidi);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdbaocun, cmdshanchu, cmdclose})
        buttons->addWidget(b);
    auto* window = new QVBoxLayout(this);
    window->addLayout(boxes);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    onEnterIfFilled(txtbianhao, [this] { lookUp(); });
    onEnterIfFilled(txtzuidi, [this] { save(); });
    onClick(cmdbaocun, [this] { save(); });
    onClick(cmdshanchu, [this] { remove(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

// Does more than test: it writes name and stock to the label when the goods exist, and otherwise
// shows the notice and selects the number for retyping. Callers just return on false.
bool frmzuidi::goodsFound()
{
    const QString goodsNo = TrimBlanks(txtbianhao->text());
    if (goodsNo.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请输入货品编号!"));
    } else if (const ResultSet goods = GoodsByNumber(ctx_.database(), goodsNo); goods.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        // Otherwise the name of the goods found before would stand beside a number that does not
        // exist.
        lblhuopin->clear();
    } else {
        // Both texts go into one arg() call, so a goods name containing "%2" stays as it is.
        lblhuopin->setText(QStringLiteral("%1  现有库存: %2")
                               .arg(goods.text(0, QStringLiteral("hName")), goods.text(0, QStringLiteral("hNum"))));
        return true;
    }
    txtbianhao->setFocus();
    txtbianhao->selectAll();
    return false;
}

void frmzuidi::lookUp()
{
    if (!goodsFound())
        return;
    const std::optional<double> minimum = MinimumStockOf(ctx_.database(), TrimBlanks(txtbianhao->text()));
    // No minimum leaves the box blank, which keeps it apart from a stored minimum of 0.
    txtzuidi->setText(minimum ? NumberText(*minimum) : QString());
    txtzuidi->setFocus();
    txtzuidi->selectAll();
}

void frmzuidi::save()
{
    const QString minimum = TrimBlanks(txtzuidi->text());
    // The goods are checked first, so an unknown number is reported before a bad minimum. 0 is
    // accepted as a minimum and "-1" is refused; taking the minimum away altogether is left to
    // remove().
    if (!goodsFound()
        || !PassesChecks(*ctx_.dialogs, this,
                         {{IsNumberText(minimum), QStringLiteral("最低库存必须是数字!"), txtzuidi},
                          {LeadingNumber(minimum) >= 0, QStringLiteral("最低库存不能小于 0!"), txtzuidi}}))
        return;
    SetMinimumStock(ctx_.database(), TrimBlanks(txtbianhao->text()), LeadingNumber(minimum));
    Notice(*ctx_.dialogs, this, QStringLiteral("保存成功!"));
    txtbianhao->setFocus();
    txtbianhao->selectAll();
}

void frmzuidi::remove()
{
    if (!goodsFound())
        return;
    // The result tells whether there was a minimum to clear. Neither answer is an error, and the
    // box is emptied after both.
    if (ClearMinimumStock(ctx_.database(), TrimBlanks(txtbianhao->text())))
        Notice(*ctx_.dialogs, this, QStringLiteral("已取消该货品的最低库存。"));
    else
        Notice(*ctx_.dialogs, this, QStringLiteral("该货品没有设置最低库存。"));
    txtzuidi->clear();
}

void OpenMinimumStock(AppContext& ctx, QWidget* parent)
{
    frmzuidi window(ctx, parent);
    window.exec();
}
