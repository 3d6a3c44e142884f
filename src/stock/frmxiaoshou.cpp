/*
 * Calculates a sale, shows its result and then books it, above a searchable list of goods. The
 * goods come from a typed number or a clicked row; calculate works the figures out and records in
 * last_ the inputs they were made from. Store accepts the entries only while that record still
 * matches them and has not been booked, so the order is calculate first, then store. BookSale
 * works everything out once more from the goods row inside its transaction, and those figures
 * replace the ones shown. A change to an input box voids the record through textChanged.
 */
#include "frmxiaoshou.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsQueries.h"
#include "NumberFormat.h"
#include "GoodsBoxes.h"
#include "ResultGrid.h"
#include "SaleBooking.h"
#include "SortOptionBox.h"
#include "StockQueries.h"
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
#include <QVBoxLayout>

namespace {

// Positions in txt, and with it the numbers in the boxes' object names: Quantity is 4, so its box
// is txt(4). Moving an entry renames boxes.
enum Box { Number, Name, CostPrice, SalePrice, Quantity, Stock };

QLabel* resultLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Lets the operator mark a figure with the mouse and copy it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

frmxiaoshou::frmxiaoshou(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmxiaoshou"), QStringLiteral("销售计算"), parent)
{
    // Both halves must be built before layOut, which places widgets made in either of them.
    buildUpperHalf();
    buildLowerHalf();
    layOut();
}

void frmxiaoshou::buildUpperHalf()
{
    dt = new QDateEdit(QDate::currentDate(), this);
    dt->setObjectName(QStringLiteral("dt"));
    dt->setCalendarPopup(true);
    for (size_t i = 0; i < txt.size(); ++i) {
        txt[i] = new QLineEdit(this);
        txt[i]->setObjectName(QStringLiteral("txt(%1)").arg(i));
    }
    cmbleibie = NamedEditableList(this, QStringLiteral("cmbleibie"));
    cmbdanwei = NamedEditableList(this, QStringLiteral("cmbdanwei"));
    cmdjisuan = NamedButton(this, QStringLiteral("cmdjisuan"), QStringLiteral("计算(&J)"));
    cmdcun = NamedButton(this, QStringLiteral("cmdcun"), QStringLiteral("存入数据库(&S)"));
    cmdqingkong = NamedButton(this, QStringLiteral("cmdqingkong"), QStringLiteral("清空(&Q)"));
    lblshengliang = resultLabel(this, QStringLiteral("lblshengliang"));
    lbllirun = resultLabel(this, QStringLiteral("lbllirun"));
    lbljiecun = resultLabel(this, QStringLiteral("lbljiecun"));
    // Tab follows the reading order of the fields, whose boxes were made as one group.
    QWidget* const order[] = {dt, txt[Number], txt[Name], cmbleibie, txt[CostPrice], txt[SalePrice],
                             txt[Quantity], cmbdanwei, txt[Stock], cmdjisuan};
    // Links neighbours pair by pair: ten widgets take nine links, from the date to the calculate
    // button.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    onEnter(dt, [this] { txt[Number]->setFocus(); });
    for (QLineEdit* box : txt)
        onEnter(box, [this] { boxEnter(); });
    // These are the four boxes calculationInputs reads, and the two lists must stay alike. Name
    // and stock do not enter the figures, so changing them leaves a calculation valid. The signal
    // also fires when the program sets a text, so a lookup that brings another cost price voids
    // the calculation too.
    for (int i : {Number, CostPrice, SalePrice, Quantity})
        connect(txt[size_t(i)], &QLineEdit::textChanged, this, [this] { voidChangedCalculation(); });
    onClick(cmdjisuan, [this] { calculate(); });
    onClick(cmdcun, [this] { store(); });
    onClick(cmdqingkong, [this] { clearFields(); });
}

void frmxiaoshou::buildLowerHalf()
{
    Grid1 = new ResultGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(820, 260);
    cmbCha = SortOptionList(this, QStringLiteral("cmbCha"));
    txtCha = new QLineEdit(this);
    txtCha->setObjectName(QStringLiteral("txtCha"));
    txtCha->setMinimumWidth(180);
    cmdcha = NamedButton(this, QStringLiteral("cmdcha"), QStringLiteral("查找(&S)"));
    cmddel = NamedButton(this, QStringLiteral("cmddel"), QStringLiteral("删除(&D)"));
    cmdrefresh = NamedButton(this, QStringLiteral("cmdrefresh"), QStringLiteral("刷新记录(&R)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));
    // Read once while the window is built; a session without administrator rights sees the button
    // greyed out.
    cmddel->setEnabled(ctx_.session.isAdmin);

    onEnterIfFilled(txtCha, [this] { search(); });
    onClick(cmdcha, [this] { search(); });
    onClick(cmdrefresh, [this] { search(); });
    onClick(cmddel, [this] { deleteGoods(); });
    // Runs in guard because pick reads the database and an exception must not leave a slot called
    // by Qt.
    connect(Grid1, &ResultGrid::rowClicked, this, [this](int row) { guard([this, row] { pick(row); }); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

QLayout* frmxiaoshou::fieldGrid()
{
    auto* fields = new QGridLayout;
    AddLabelledBox(fields, 0, 0, "Label2", "时间:", dt);
    AddLabelledBox(fields, 0, 1, "Label3", "货品编号:", txt[Number]);
    AddLabelledBox(fields, 1, 0, "Label4", "货品名:", txt[Name]);
    AddLabelledBox(fields, 1, 1, "Label5", "货品类别:", cmbleibie);
    AddLabelledBox(fields, 2, 0, "Label6", "成本单价:", txt[CostPrice]);
    AddLabelledBox(fields, 2, 1, "Label7", "销售单价:", txt[SalePrice]);
    // Quantity and unit share one grid cell, two parts to one, so they cannot go through
    // AddLabelledBox, which takes a single widget.
    auto* quantity = new QHBoxLayout;
    quantity->addWidget(txt[Quantity], 2);
    quantity->addWidget(cmbdanwei, 1);
    fields->addWidget(NamedLabel(this, "Label8", "销售量:"), 3, 0, Qt::AlignRight);
    fields->addLayout(quantity, 3, 1);
    AddLabelledBox(fields, 3, 1, "Label9", "现有库存量:", txt[Stock]);
    fields->setColumnMinimumWidth(1, 200);
    fields->setColumnMinimumWidth(3, 200);
    return fields;
}

QWidget* frmxiaoshou::resultFrame()
{
    auto* results = NamedFrame(this, QStringLiteral("Frame1"));
    auto* lines = new QGridLayout(results);
    AddLabelledBox(lines, 0, 0, "Label10", "计算后该种货品库存量:", lblshengliang);
    AddLabelledBox(lines, 1, 0, "Label11", "该种货品所得利润:", lbllirun);
    AddLabelledBox(lines, 2, 0, "Label12", "该种货品结存金额:", lbljiecun);
    lines->setColumnStretch(1, 1);
    return results;
}

QWidget* frmxiaoshou::listFrame()
{
    auto* frame = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("显示结果"));
    auto* box = new QVBoxLayout(frame);
    box->addWidget(Grid1);
    return frame;
}

void frmxiaoshou::layOut()
{
    auto* actions = new QVBoxLayout;
    for (QPushButton* button : {cmdjisuan, cmdcun, cmdqingkong})
        actions->addWidget(button);
    actions->addStretch();

    auto* upper = new QHBoxLayout;
    upper->addLayout(fieldGrid());
    upper->addSpacing(12);
    upper->addLayout(actions);
    upper->addSpacing(12);
    upper->addWidget(resultFrame(), 1);

    auto* bottom = new QHBoxLayout;
    // The type is spelled out because the controls are of different classes, and a bare braced
    // list could not deduce a common pointer type.
    for (QWidget* control : std::initializer_list<QWidget*>{cmbCha, txtCha, cmdcha, cmddel, cmdrefresh})
        bottom->addWidget(control);
    bottom->addStretch();
    bottom->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "营业计算", "隶书", 21.75), 0, Qt::AlignCenter);
    window->addLayout(upper);
    window->addWidget(listFrame(), 1);
    window->addLayout(bottom);
    window->setSizeConstraint(QLayout::SetFixedSize);
}

void frmxiaoshou::firstShow()
{
    // A broken list is reported and the goods list still comes up.
    guard([this] { fillLists(); });
    // This load stands outside guard, unlike the steps before and after it, so a failure here ends
    // firstShow.
    LoadGrid(*Grid1, EmptyGoods(ctx_.database()));
    search();
}

void frmxiaoshou::fillLists()
{
    FillParameterList(cmbleibie, ctx_.database(), ParameterList::Category);
    FillParameterList(cmbdanwei, ctx_.database(), ParameterList::Unit);
}

QString frmxiaoshou::entry(int box) const
{
    // Trimming in one place lets the checks, the comparison with last_ and the booking all see the
    // same text.
    return TrimBlanks(txt[size_t(box)]->text());
}

// Enter in any of the six boxes: with a number present the goods are read afresh, then
// the focus goes to the first of sale price and quantity still empty, else to 计算.
void frmxiaoshou::boxEnter()
{
    // With the number empty no lookup is made and the focus steps below still run. An unknown
    // number ends here, as lookUpGoods has emptied the boxes.
    if (!entry(Number).isEmpty() && !lookUpGoods())
        return;
    if (!entry(SalePrice).isEmpty())
        txt[Quantity]->setFocus();
    if (!entry(Quantity).isEmpty())
        cmdjisuan->setFocus();
}

// False when the number is not in the catalogue (reported, fields cleared).
bool frmxiaoshou::lookUpGoods()
{
    const ResultSet goods = GoodsByNumber(ctx_.database(), entry(Number));
    if (goods.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        clearFields();
        return false;
    }
    // Replaces a cost price typed by hand with the catalogue's, on each Enter that runs the
    // lookup.
    txt[CostPrice]->setText(goods.text(0, QStringLiteral("hRukujia")));
    txt[Name]->setText(goods.text(0, QStringLiteral("hName")));
    cmbleibie->setEditText(goods.text(0, QStringLiteral("hLeibie")));
    cmbdanwei->setEditText(goods.text(0, QStringLiteral("hDanwei")));
    txt[Stock]->setText(goods.text(0, QStringLiteral("hNum")));
    // Only a first choice of focus: boxEnter moves it on when the sale price is already filled in.
    txt[SalePrice]->setFocus();
    return true;
}

QStringList frmxiaoshou::calculationInputs() const
{
    // Compared as texts, not as numbers: changing 5 to 5.0 asks for a new calculation although the
    // figures would be equal.
    return {entry(Number), entry(CostPrice), entry(SalePrice), entry(Quantity)};
}

bool frmxiaoshou::calculationUsable() const
{
    // The three conditions cover different cases: nothing calculated or since voided, already
    // booked, and entries that differ from those calculated.
    return last_.made && !last_.stored && last_.inputs == calculationInputs();
}

// Entries that once differ from the calculation's void it, even when typed back: every
// change, clearing included, asks for a new calculation.
void frmxiaoshou::voidChangedCalculation()
{
    if (last_.made && last_.inputs != calculationInputs())
        last_.made = false;
}

void frmxiaoshou::calculate()
{
    // LeadingNumber gives a figure for texts that are not numbers throughout; store is the step
    // that insists on IsNumberText.
    const double cost = LeadingNumber(entry(CostPrice));
    const double price = LeadingNumber(entry(SalePrice));
    const double quantity = LeadingNumber(entry(Quantity));
    // The checks of this method are separate calls because each builds on the one before: the
    // number is needed for the lookup, and the goods row for the figures.
    if (!PassesChecks(*ctx_.dialogs, this, {{!entry(Number).isEmpty(), QStringLiteral("请输入编号信息!"), txt[Number]}}))
        return;
    // The stock is the catalogue's, never what the stock box shows.
    const ResultSet goods = GoodsByNumber(ctx_.database(), entry(Number));
    if (!PassesChecks(*ctx_.dialogs, this, {{!goods.isEmpty(), QStringLiteral("查无此编号!"), txt[Number]}}))
        return;
    const std::optional<SaleFigures> figures
        = WorkOutSale(goods.value(0, QStringLiteral("hNum")).toDouble(), cost, price, quantity);
    // Has to pass before the figures are dereferenced below. Selling exactly the stock is allowed:
    // 10 of 10 passes, 11 does not.
    if (!PassesChecks(*ctx_.dialogs, this, {{figures.has_value(), QStringLiteral("超过库存最大限额!"), txt[Quantity]}}))
        return;

    // Recorded only after all checks have passed. It also resets the stored mark, so an equal sale
    // can be booked again once it has been calculated again.
    last_ = {calculationInputs(), true, false};
    showFigures(*figures);
}

void frmxiaoshou::showFigures(const SaleFigures& figures)
{
    lblshengliang->setText(NumberText(figures.stockLeft));
    lbllirun->setText(NumberText(figures.profit));
    lbljiecun->setText(NumberText(figures.stockValue));
}

void frmxiaoshou::store()
{
    // The first two checks concern the window as a whole and name no box, so the focus stays where
    // it is. The number tests come last, after the empty ones, so that an empty quantity or sale
    // price gets the more exact message.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!entry(Number).isEmpty(), QStringLiteral("无可存信息!")},
                       {calculationUsable(), QStringLiteral("请计算后再存储!")},
                       {!entry(Quantity).isEmpty(), QStringLiteral("销售数量不能为空!"), txt[Quantity]},
                       {!entry(SalePrice).isEmpty(), QStringLiteral("销售单价不能为空!"), txt[SalePrice]},
                       {IsNumberText(entry(CostPrice)), QStringLiteral("成本单价必须是数字!"), txt[CostPrice]},
                       {IsNumberText(entry(SalePrice)), QStringLiteral("销售单价必须是数字!"), txt[SalePrice]},
                       {IsNumberText(entry(Quantity)), QStringLiteral("销售数量必须是数字!"), txt[Quantity]}}))
        return;

    // Follows the member order of SaleEntry; seven strings stand in a row, and the compiler would
    // not notice two of them swapped. The cost price is the one in the box, which may differ from
    // the catalogue's.
    const SaleEntry sale{dt->date(),
                         entry(Number),
                         entry(Name),
                         TrimBlanks(cmbleibie->currentText()),
                         TrimBlanks(cmbdanwei->currentText()),
                         entry(CostPrice),
                         entry(SalePrice),
                         entry(Quantity)};
    SaleFigures stored;
    // The calculated figures are not passed on: the booking works out its own from the goods row
    // as it then is, and returns them in stored.
    const BookingOutcome outcome = BookSale(ctx_.database(), sale, &stored);
    if (outcome == BookingOutcome::UnknownGoods) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        return;
    }
    // Another program sold from the same goods since the calculation: it no longer holds.
    if (outcome == BookingOutcome::OverStock) {
        // Forces a new calculation, which reads the reduced stock, before store can be tried
        // again.
        last_.made = false;
        Notice(*ctx_.dialogs, this, QStringLiteral("超过库存最大限额!"));
        txt[Quantity]->setFocus();
        return;
    }
    showFigures(stored); // the same as calculated unless another program booked meanwhile
    // Marked at once: whatever fails after this must not let the same sale be stored twice.
    last_.stored = true;
    // Emptying the quantity changes the inputs and so voids the calculation as well. The stock box
    // goes too, as its number dates from before the sale.
    txt[Quantity]->clear();
    txt[Stock]->clear();
    // Brings the reduced stock into the list. The search has its own guard, so a failure to reload
    // does not hold back the message that the sale was saved.
    search();
    Notice(*ctx_.dialogs, this, QStringLiteral("保存成功!"));
}

void frmxiaoshou::clearFields()
{
    // Clearing fires textChanged, so a calculation made from these entries is voided on the way.
    // The date is kept for the next sale.
    for (QLineEdit* box : txt)
        box->clear();
    for (QComboBox* box : {cmbleibie, cmbdanwei}) {
        box->setCurrentIndex(-1);
        box->clearEditText();
    }
}

void frmxiaoshou::search()
{
    const QString text = TrimBlanks(txtCha->text());
    // Column and text are read at each call, so the refresh button and store repeat the filter as
    // it now stands in the boxes.
    const QString& column = SelectedColumn(cmbCha);
    guard([&] { LoadGrid(*Grid1, [&] { return SearchGoods(ctx_.database(), column, text); }); });
}

void frmxiaoshou::showGoods(const ResultSet& goods)
{
    // Setting another number voids the calculation made for the previous goods. The sale price is
    // not among the boxes filled, since it is for the operator to enter.
    txt[Number]->setText(goods.text(0, QStringLiteral("hNo")));
    txt[Name]->setText(goods.text(0, QStringLiteral("hName")));
    txt[CostPrice]->setText(goods.text(0, QStringLiteral("hRukujia")));
    cmbleibie->setEditText(goods.text(0, QStringLiteral("hLeibie")));
    txt[Stock]->setText(goods.text(0, QStringLiteral("hNum")));
    cmbdanwei->setEditText(goods.text(0, QStringLiteral("hDanwei")));
}

// The goods are taken by the ID in the row's first cell alone, whatever the list's order.
void frmxiaoshou::pick(int row)
{
    const QString id = Grid1->cellText(row, 0);
    if (id.isEmpty())
        return;
    // Reads the record anew, as the list may be older than the database. Goods deleted in the
    // meantime leave the boxes as they were.
    const ResultSet goods = GoodsById(ctx_.database(), id.toLongLong());
    if (goods.isEmpty())
        return;
    showGoods(goods);
    txt[SalePrice]->setFocus();
}

void frmxiaoshou::deleteGoods()
{
    // The helper supplies the ID of the record to delete; only the deletion itself is given from
    // here.
    DeleteCurrentRecord(*ctx_.dialogs, this, *Grid1, [this](qint64 id) { DeleteGoods(ctx_.database(), id); });
}

void OpenSalesCalculation(AppContext& ctx, QWidget* parent)
{
    // Each opening makes a new window and thus starts without a calculation; exec returns when it
    // is closed, and the window goes with the function.
    frmxiaoshou window(ctx, parent);
    window.exec();
}
