/*
 * Takes sold goods back, for money or in exchange for new goods, and hands the whole to
 * BookReturn() as one request. A search by ticket, or by day and goods number, fills sold_ and
 * back_, which run parallel to the rows of gridtui; scanned goods go into new_, whose lines run
 * parallel to the rows of gridxin. Typed cells arrive through itemChanged, are checked and then
 * redrawn from that state, so the grids display it and do not own it. The money is worked out
 * again after a change on either side, and a successful booking empties the window for the next
 * customer.
 */
#include "frmtuihuo.h"

#include "AppContext.h"
#include "CounterQueries.h"
#include "NumberFormat.h"
#include "RecordWidgets.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// AnyKeyPressed lets the operator type a quantity straight into the current cell without opening
// an editor first. Which cells accept typing is decided per item by cell().
QTableWidget* linesGrid(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumSize(700, 170);
    return grid;
}

// A new item is editable by default, so the read-only case has to clear that flag; the other flags
// stay, which keeps the cell selectable.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QLabel* moneyLabel(QWidget* parent, const QString& name)
{
    auto* label = NamedLabel(parent, name.toLatin1().constData(), QStringLiteral("0.00"));
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    label->setMinimumWidth(110);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

frmtuihuo::frmtuihuo(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmtuihuo"), QStringLiteral("退货换货"), parent)
{
    // The order matters: layOut() hands the widgets to the layouts, and their pointers hold
    // nothing usable until buildControls() has run.
    buildControls();
    layOut();
}

void frmtuihuo::buildControls()
{
    txtpiaohao = NamedTextBox(this, QStringLiteral("txtpiaohao"));
    txtpiaohao->setMinimumWidth(160);
    dt = DatePicker(this, QStringLiteral("dt"));
    txtbianhao = NamedTextBox(this, QStringLiteral("txtbianhao"));
    cmdcha = NamedButton(this, QStringLiteral("cmdcha"), QStringLiteral("查找销售记录(&F)"));
    gridtui = linesGrid(this, QStringLiteral("gridtui"),
                        {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("实付单价"),
                         QStringLiteral("已售"), QStringLiteral("已退"), QStringLiteral("可退"), QStringLiteral("退货数量")});
    chkjinqian = new QCheckBox(QStringLiteral("货品已删除时只退款"), this);
    chkjinqian->setObjectName(QStringLiteral("chkjinqian"));
    // For an operator who is not an administrator the box stays disabled and unticked, so book()
    // sends moneyOnly as false.
    chkjinqian->setEnabled(ctx_.session.isAdmin);
    txtxinbianhao = NamedTextBox(this, QStringLiteral("txtxinbianhao"));
    gridxin = linesGrid(this, QStringLiteral("gridxin"),
                        {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("单价"),
                         QStringLiteral("数量"), QStringLiteral("金额")});
    cmdshanchu = NamedButton(this, QStringLiteral("cmdshanchu"), QStringLiteral("删除新货(&D)"));
    lblyingtui = moneyLabel(this, QStringLiteral("lblyingtui"));
    lblxinhuo = moneyLabel(this, QStringLiteral("lblxinhuo"));
    lblchae = NamedLabel(this, "lblchae", {});
    cmbfukuan = new QComboBox(this);
    cmbfukuan->setObjectName(QStringLiteral("cmbfukuan"));
    cmbfukuan->addItems(PaymentMethods);
    cmdqueding = NamedButton(this, QStringLiteral("cmdqueding"), QStringLiteral("确定(&O)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));

    onEnterIfFilled(txtpiaohao, [this] { findTicket(); });
    // Enter on the date moves on to the goods number, where Enter searches, so a sale without a
    // ticket can be found from the keyboard alone.
    onEnter(dt, [this] { txtbianhao->setFocus(); });
    onEnterIfFilled(txtbianhao, [this] { findSales(); });
    onClick(cmdcha, [this] { findSales(); });
    onEnterIfFilled(txtxinbianhao, [this] { scanNew(); });
    onClick(cmdshanchu, [this] { removeNew(); });
    filterKeys(gridxin, [this](QKeyEvent* key) {
        if (key->key() != Qt::Key_Delete)
            return false;
        guard([this] { removeNew(); });
        return true;
    });
    // Setting an item from code raises itemChanged just as typing does. Without the drawing_ test,
    // filling the grid would run the quantity check on display cells, and the setText() in
    // soldEdited() would call the handler again from inside itself.
    connect(gridtui, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!drawing_)
            guard([this, item] { soldEdited(item); });
    });
    connect(gridxin, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!drawing_)
            guard([this, item] { newEdited(item); });
    });
    onClick(cmdqueding, [this] { book(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

// The two frames have the same stretch and so share spare height equally, while lblchae takes the
// spare width of the money line.
void frmtuihuo::layOut()
{
    auto* find = new QHBoxLayout;
    find->addWidget(NamedLabel(this, "Label2", "小票号:"));
    find->addWidget(txtpiaohao);
    find->addSpacing(24);
    find->addWidget(NamedLabel(this, "Label3", "无小票的销售: 日期:"));
    find->addWidget(dt);
    find->addWidget(NamedLabel(this, "Label4", "货品编号:"));
    find->addWidget(txtbianhao);
    find->addWidget(cmdcha);
    find->addStretch();

    auto* sold = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("退回的货品"));
    auto* soldBox = new QVBoxLayout(sold);
    soldBox->addWidget(gridtui);
    soldBox->addWidget(chkjinqian);

    auto* fresh = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("换货: 新的货品"));
    auto* freshBox = new QVBoxLayout(fresh);
    auto* scanLine = new QHBoxLayout;
    scanLine->addWidget(NamedLabel(this, "Label5", "货品编号:"));
    scanLine->addWidget(txtxinbianhao);
    scanLine->addStretch();
    scanLine->addWidget(cmdshanchu);
    freshBox->addLayout(scanLine);
    freshBox->addWidget(gridxin);

    auto* money = new QHBoxLayout;
    money->addWidget(NamedLabel(this, "Label6", "应退:"));
    money->addWidget(lblyingtui);
    money->addWidget(NamedLabel(this, "Label7", "新货:"));
    money->addWidget(lblxinhuo);
    money->addWidget(lblchae, 1);
    money->addWidget(NamedLabel(this, "Label8", "付款方式:"));
    money->addWidget(cmbfukuan);
    money->addWidget(cmdqueding);
    money->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "退货换货", "隶书", 21.75), 0, Qt::AlignCenter);
    window->addLayout(find);
    window->addWidget(sold, 1);
    window->addWidget(fresh, 1);
    window->addLayout(money);
}

void frmtuihuo::firstShow()
{
    // lblchae is created without text, so the amounts have to be worked out once before the
    // operator does anything.
    showMoney();
    txtpiaohao->setFocus();
}

// Tells three results apart: no value means the number is unknown, an empty list means the ticket
// exists but has no line left to return, and otherwise the lines are shown. An unknown number
// leaves the previous lines and their typed quantities in place.
void frmtuihuo::findTicket()
{
    const QString number = TrimBlanks(txtpiaohao->text());
    int deleted = 0;
    const std::optional<std::vector<SoldLine>> lines = SoldLinesOfTicket(ctx_.database(), number, &deleted);
    if (!lines) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此小票号!"));
        txtpiaohao->selectAll();
        return;
    }
    // The lines are drawn before the notice about deleted ones, so the operator reads it with the
    // remaining lines already in the grid. An empty list also goes through here and clears what an
    // earlier search left.
    showSold(*lines);
    if (deleted > 0)
        Notice(*ctx_.dialogs, this,
               lines->empty() ? QStringLiteral("这张小票的销售记录都已在销售记录中删除, 没有可退的货品。")
                              : QStringLiteral("这张小票有 %1 行的销售记录已在销售记录中删除, 那几行不能退货。").arg(deleted));
}

// Finding nothing leaves the grid as it was; a hit replaces the lines and drops the quantities
// typed for the earlier ones.
void frmtuihuo::findSales()
{
    const std::vector<SoldLine> lines = SoldLinesOfDay(ctx_.database(), dt->date(), TrimBlanks(txtbianhao->text()));
    if (lines.empty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("这一天没有这个货品的销售记录!"));
        return;
    }
    showSold(lines);
}

// Replaces sold_ and back_ together, one entry per row, because soldEdited(), refund() and book()
// use the same index for both. The new goods in new_ are not touched, so another search keeps
// them.
void frmtuihuo::showSold(const std::vector<SoldLine>& lines)
{
    sold_ = lines;
    back_.assign(lines.size(), 0);
    drawing_ = true;
    gridtui->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const SoldLine& l = lines[size_t(r)];
        // The price shown is what was paid divided by the pieces sold: 5970 fen for 3 gives 19.90.
        // It is for display; refund() starts from the line itself, so a price that does not divide
        // evenly, such as 5926 fen for 3, loses nothing through the rounded cell.
        const QString texts[] = {l.goodsNumber, l.name, MoneyText(ToFen(ToYuan(l.paid) / l.sold)), NumberText(l.sold),
                                 NumberText(l.returned), NumberText(l.returnable()), QString()};
        for (int c = 0; c < int(std::size(texts)); ++c)
            gridtui->setItem(r, c, cell(texts[c], c == Back));
    }
    drawing_ = false;
    if (!lines.empty()) {
        gridtui->setCurrentCell(0, Back);
        gridtui->setFocus();
    }
    showMoney();
}

// A quantity coming back, checked as typed: above 0, not above what is returnable.
void frmtuihuo::soldEdited(QTableWidgetItem* item)
{
    const int line = item->row();
    const QString text = TrimBlanks(item->text());
    QString problem;
    double quantity = 0;
    if (!text.isEmpty()) {
        // Text that is no number gets -1 merely as a filler, since its own message is chosen
        // first. Blank text skips the checks and leaves 0, which is how a typed quantity is
        // withdrawn; a typed 0 is refused.
        quantity = IsNumberText(text) ? LeadingNumber(text) : -1;
        if (!IsNumberText(text))
            problem = QStringLiteral("退货数量必须是数字!");
        else if (quantity <= 0)
            problem = QStringLiteral("退货数量必须大于 0!");
        else if (quantity > sold_[size_t(line)].returnable())
            problem = QStringLiteral("退货数量超过可退数量!");
    }
    // On a problem back_ keeps its earlier value and the cell is written back from it. With 3
    // returnable, typing 4 after a valid 2 brings the 2 back; with nothing entered before, the
    // cell goes blank.
    if (problem.isEmpty())
        back_[size_t(line)] = quantity;
    drawing_ = true;
    item->setText(back_[size_t(line)] > 0 ? NumberText(back_[size_t(line)]) : QString());
    drawing_ = false;
    showMoney();
    if (!problem.isEmpty())
        Notice(*ctx_.dialogs, this, problem);
}

void frmtuihuo::scanNew()
{
    const std::optional<ScannedGoods> goods = ScanGoods(ctx_.database(), TrimBlanks(txtxinbianhao->text()));
    // Selecting the text before the checks means that after a refusal the next scan overwrites the
    // rejected number.
    txtxinbianhao->selectAll();
    if (!goods) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        return;
    }
    int line = 0;
    if (const QString problem = new_.scan(*goods, &line); !problem.isEmpty()) {
        Notice(*ctx_.dialogs, this, problem);
        return;
    }
    // scan() reports the line it used. An index equal to the row count is a line the grid does not
    // have yet, so its items are created first, as showNewLine() writes into existing items; a
    // lower index just redraws its row.
    if (line == gridxin->rowCount()) {
        drawing_ = true;
        gridxin->insertRow(line);
        for (int c = 0; c <= NewAmount; ++c)
            gridxin->setItem(line, c, cell({}, c == NewPrice || c == NewQuantity));
        drawing_ = false;
    }
    showNewLine(line);
    txtxinbianhao->clear();
    showMoney();
}

// Rewrites the whole row from new_. A line without a price shows a blank price and an amount
// counted at 0, and book() stops on it later.
void frmtuihuo::showNewLine(int line)
{
    const TicketLine& l = new_.lines()[size_t(line)];
    const QString texts[] = {l.goods.number, l.goods.name, l.price ? NumberText(*l.price) : QString(),
                             NumberText(l.quantity), MoneyText(LineAmount(l.price.value_or(0), l.quantity, 0))};
    drawing_ = true;
    for (int c = 0; c <= NewAmount; ++c)
        gridxin->item(line, c)->setText(texts[c]);
    drawing_ = false;
}

void frmtuihuo::newEdited(QTableWidgetItem* item)
{
    const int line = item->row();
    const QString text = TrimBlanks(item->text());
    // Price and quantity are the two editable columns, so a column other than the price is the
    // quantity. The row is redrawn even after a refusal, so the cell shows what new_ holds and not
    // what was typed.
    const QString problem = item->column() == NewPrice ? new_.setPrice(line, text) : new_.setQuantity(line, text);
    showNewLine(line);
    showMoney();
    if (!problem.isEmpty())
        Notice(*ctx_.dialogs, this, problem);
}

void frmtuihuo::removeNew()
{
    const int line = gridxin->currentRow();
    // With no current row the index is -1. Line and row are removed at the same index to keep new_
    // and gridxin in step.
    if (line < 0 || line >= int(new_.lines().size()))
        return;
    new_.remove(line);
    gridxin->removeRow(line);
    showMoney();
}

// Adds up whole fen line by line; lines with nothing coming back take part with quantity 0.
Fen frmtuihuo::refund() const
{
    Fen total = 0;
    for (size_t i = 0; i < sold_.size(); ++i)
        total += RefundFor(sold_[i], back_[i]);
    return total;
}

void frmtuihuo::showMoney()
{
    const Fen back = refund(), due = new_.figures({}).due;
    lblyingtui->setText(MoneyText(back));
    lblxinhuo->setText(MoneyText(due));
    // With 35.00 coming back and 19.00 of new goods the label reads 应退 16.00; the other way round
    // it would read 应补 16.00. Equal sums show as 应退 0.00.
    if (due > back)
        lblchae->setText(QStringLiteral("应补: %1").arg(MoneyText(due - back)));
    else
        lblchae->setText(QStringLiteral("应退: %1").arg(MoneyText(back - due)));
}

// Gathers the window's state into one request. A refusal returns before anything is cleared, so
// the operator can correct the entries and confirm again.
void frmtuihuo::book()
{
    ReturnRequest r;
    for (size_t i = 0; i < sold_.size(); ++i)
        if (back_[i] > 0)
            r.lines.push_back({sold_[i].salesRow, back_[i]});
    if (const int unpriced = new_.unpricedLine(); unpriced >= 0) {
        Notice(*ctx_.dialogs, this,
               QStringLiteral("请输入单价!\n货品编号: %1").arg(new_.lines()[size_t(unpriced)].goods.number));
        return;
    }
    r.moneyOnly = chkjinqian->isChecked();
    r.newLines = new_;
    r.payment = cmbfukuan->currentText();
    r.operatorName = ctx_.session.operatorName;
    r.when = QDateTime::currentDateTime();
    const ReturnOutcome outcome = BookReturn(ctx_.database(), r);
    if (!outcome.booked) {
        Notice(*ctx_.dialogs, this, outcome.refusal);
        return;
    }
    // The window is emptied before the message; the text below is therefore built from outcome,
    // not from the labels or new_.
    startAfresh();
    const Fen difference = outcome.difference();
    // No new ticket number means a plain return. For an exchange the sign picks the word and the
    // amount is shown without it: a difference of -1600 fen reads 应退 16.00.
    QString text = outcome.newTicket.isEmpty()
                       ? QStringLiteral("退货成功! 单号: %1\n应退: %2").arg(outcome.number, MoneyText(outcome.refund))
                       : QStringLiteral("换货成功! 单号: %1, 新小票号: %2\n%3: %4")
                             .arg(outcome.number, outcome.newTicket,
                                  difference > 0 ? QStringLiteral("应补") : QStringLiteral("应退"),
                                  MoneyText(std::abs(difference)));
    Notice(*ctx_.dialogs, this, text);
    txtpiaohao->setFocus();
}

// showSold({}) already refreshes the money, but new_ still holds its lines then, so showMoney()
// has to run again at the end. The date is left as chosen.
void frmtuihuo::startAfresh()
{
    showSold({});
    new_.clear();
    gridxin->setRowCount(0);
    chkjinqian->setChecked(false);
    cmbfukuan->setCurrentIndex(0);
    txtpiaohao->clear();
    txtbianhao->clear();
    txtxinbianhao->clear();
    showMoney();
}

void OpenReturns(AppContext& ctx, QWidget* parent)
{
    // exec() blocks until the window closes, so the local object outlives its use and the next
    // opening starts with empty state.
    frmtuihuo window(ctx, parent);
    window.exec();
}
