/*
 * Takes sold goods back and, if wanted, sells new ones in exchange. A ticket number, or a day with
 * a goods number, is looked up as sold lines; the cashier types return quantities against them and
 * may scan new goods, and book sends both as one request. sold_ and back_ run in step with the
 * rows of the upper grid, as new_ does with the lower one. Changes to either side end in
 * showMoney, which sets the refund against the new goods. A new search replaces the sold lines but
 * keeps the new goods.
 */
#include "frmtuihuo.h"

#include "AppContext.h"
#include "CounterQueries.h"
#include "DatePicker.h"
#include "EntryChecks.h"
#include "NumberFormat.h"
#include "RecordWidgets.h"
#include "Text.h"
#include "Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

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
    grid->setMinimumSize(760, 150);
    // The last column stretches and gets no width from here: the grid with seven columns uses all
    // six widths, the one with five columns the first four.
    const int widths[] = {120, 190, 90, 80, 80, 80};
    for (int c = 0; c < std::min(int(std::size(widths)), grid->columnCount() - 1); ++c)
        grid->setColumnWidth(c, widths[c]);
    return grid;
}

// Cells the cashier may not fill in lose the editable flag that a new item has by default.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The width is measured in the final font and with a word in front of the sum, as lblchae shows
// one. It is a minimum, so a longer text can still widen the label.
QLabel* moneyLabel(QWidget* parent, const QString& name)
{
    auto* label = NamedLabel(parent, name, QStringLiteral("0.00"));
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("应补: 00000000.00")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A quantity typed into a line, checked against what may still come back; empty when taken.
QString quantityProblem(const QString& text, double returnable, double* quantity)
{
    *quantity = 0;
    // An emptied cell is a valid answer: quantity 0, the line is not coming back. With 3
    // returnable, 2 is taken, while 0 and 4 are each refused with a message of their own. After a
    // refusal quantity may hold the refused number, so it counts only when the answer is empty.
    if (text.isEmpty())
        return {};
    if (!IsNumberText(text))
        return QStringLiteral("退货数量必须是数字!");
    *quantity = LeadingNumber(text);
    // Written as a negated test so that NaN, which is not greater than 0 either, is refused as
    // well.
    if (!(*quantity > 0))
        return QStringLiteral("退货数量必须大于 0!");
    if (*quantity > returnable)
        return QStringLiteral("退货数量超过可退数量!");
    return {};
}

} // namespace

// layOut places the controls that buildControls creates, so the order is fixed. Sums and focus
// wait for firstShow.
frmtuihuo::frmtuihuo(AppContext& ctx, QWidget* parent, ReturnHandOn handOn)
    : ShopDialog(ctx, QStringLiteral("frmtuihuo"), QStringLiteral("退货换货"), parent), handOn_(std::move(handOn))
{
    buildControls();
    layOut();
}

// Two ways of finding sold goods feed the same upper grid: the ticket number, and the day with a
// goods number for sales without a ticket.
void frmtuihuo::buildControls()
{
    txtpiaohao = NamedTextBox(this, QStringLiteral("txtpiaohao"));
    txtpiaohao->setMinimumWidth(170);
    cmdpiao = NamedButton(this, QStringLiteral("cmdpiao"), QStringLiteral("查找小票(&F)"));
    dt = DatePicker(this, QStringLiteral("dt"));
    txtbianhao = NamedTextBox(this, QStringLiteral("txtbianhao"));
    cmdcha = NamedButton(this, QStringLiteral("cmdcha"), QStringLiteral("查找销售(&S)"));
    lblyuan = NamedLabel(this, QStringLiteral("lblyuan"), {});
    gridtui = linesGrid(this, QStringLiteral("gridtui"),
                        {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("实付单价"),
                         QStringLiteral("已售"), QStringLiteral("已退"), QStringLiteral("可退"), QStringLiteral("退货数量")});
    chkjinqian = new QCheckBox(QStringLiteral("货品已删除时只退款"), this);
    chkjinqian->setObjectName(QStringLiteral("chkjinqian"));
    // Others than administrators see the box but cannot tick it.
    chkjinqian->setEnabled(ctx_.session.isAdmin);
    txtxinbianhao = NamedTextBox(this, QStringLiteral("txtxinbianhao"));
    txtxinbianhao->setMinimumWidth(220);
    gridxin = linesGrid(this, QStringLiteral("gridxin"),
                        {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("单价"),
                         QStringLiteral("数量"), QStringLiteral("金额")});
    cmdshanchu = NamedButton(this, QStringLiteral("cmdshanchu"), QStringLiteral("删除新货(&D)"));
    lblyingtui = moneyLabel(this, QStringLiteral("lblyingtui"));
    lblxinhuo = moneyLabel(this, QStringLiteral("lblxinhuo"));
    lblchae = moneyLabel(this, QStringLiteral("lblchae"));
    cmbfukuan = new QComboBox(this);
    cmbfukuan->setObjectName(QStringLiteral("cmbfukuan"));
    cmbfukuan->addItems(PaymentMethods);
    cmdqueding = NamedButton(this, QStringLiteral("cmdqueding"), QStringLiteral("确定退货(&O)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));

    onEnterIfFilled(txtpiaohao, [this] { findTicket(); });
    onClick(cmdpiao, [this] { findTicket(); });
    onEnter(dt, [this] { txtbianhao->setFocus(); });
    onEnterIfFilled(txtbianhao, [this] { findSales(); });
    onClick(cmdcha, [this] { findSales(); });
    // Keyboard alone: Enter goes down the lines (a quantity taken moves on by itself), on to
    // the new goods, and from the empty goods box to the booking (a scanner never sends
    // Enter alone). An editor's Enter reaches the grid too; the editor's commit moves on.
    filterKeys(gridtui, [this](QKeyEvent* key) {
        if (!IsEnterKey(key) || QApplication::focusWidget() != gridtui)
            return false;
        guard([this] { nextSoldLine(); });
        return true;
    });
    onEnter(txtxinbianhao, [this] {
        if (IsFilled(txtxinbianhao))
            scanNew();
        else
            cmdqueding->setFocus();
    });
    onEnter(cmdqueding, [this] { book(); });
    onClick(cmdshanchu, [this] { removeNew(); });
    filterKeys(gridxin, [this](QKeyEvent* key) {
        if (key->key() != Qt::Key_Delete)
            return false;
        guard([this] { removeNew(); });
        return true;
    });
    // A cell written by the code fires this too. Without the drawing_ test, soldEdited would
    // answer its own write to the cell, and filling the grid would count as typing.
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
    // The chain names the usual path: ticket number, quantities coming back, new goods, payment,
    // booking. The search by day is not part of it.
    QWidget* const order[] = {txtpiaohao, gridtui, txtxinbianhao, gridxin, cmbfukuan, cmdqueding};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The stretch after lblchae keeps the sums at the left and pushes the payment and the booking
// button to the right.
QWidget* frmtuihuo::moneyLine()
{
    auto* frame = NamedFrame(this, QStringLiteral("Frame3"));
    auto* line = new QHBoxLayout(frame);
    line->addWidget(NamedLabel(this, QStringLiteral("Label6"), QStringLiteral("应退:")));
    line->addWidget(lblyingtui);
    line->addSpacing(16);
    line->addWidget(NamedLabel(this, QStringLiteral("Label7"), QStringLiteral("新货:")));
    line->addWidget(lblxinhuo);
    line->addSpacing(16);
    line->addWidget(lblchae);
    line->addStretch();
    line->addWidget(NamedLabel(this, QStringLiteral("Label8"), QStringLiteral("付款方式:")));
    line->addWidget(cmbfukuan);
    line->addWidget(cmdqueding);
    return frame;
}

// Both frames get the same stretch, so the sold lines and the new goods share the extra height of
// a taller window.
void frmtuihuo::layOut()
{
    auto* find = new QHBoxLayout;
    find->addWidget(NamedLabel(this, QStringLiteral("Label2"), QStringLiteral("小票号:")));
    find->addWidget(txtpiaohao);
    find->addWidget(cmdpiao);
    find->addSpacing(24);
    find->addWidget(NamedLabel(this, QStringLiteral("Label3"), QStringLiteral("无小票的销售  日期:")));
    find->addWidget(dt);
    find->addWidget(NamedLabel(this, QStringLiteral("Label4"), QStringLiteral("货品编号:")));
    find->addWidget(txtbianhao);
    find->addWidget(cmdcha);
    find->addStretch();

    auto* sold = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("退回的货品"));
    auto* soldBox = new QVBoxLayout(sold);
    soldBox->addWidget(lblyuan);
    soldBox->addWidget(gridtui);
    soldBox->addWidget(chkjinqian);

    auto* fresh = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("换货: 新的货品"));
    auto* freshBox = new QVBoxLayout(fresh);
    auto* scanLine = new QHBoxLayout;
    scanLine->addWidget(NamedLabel(this, QStringLiteral("Label5"), QStringLiteral("货品编号:")));
    scanLine->addWidget(txtxinbianhao);
    scanLine->addStretch();
    scanLine->addWidget(cmdshanchu);
    freshBox->addLayout(scanLine);
    freshBox->addWidget(gridxin);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("退货换货"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addLayout(find);
    window->addWidget(sold, 1);
    window->addWidget(fresh, 1);
    window->addWidget(moneyLine());
    window->addLayout(bottom);
}

// showMoney replaces the 0.00 that the money labels start with; lblchae becomes empty, as there
// are no new goods yet.
void frmtuihuo::firstShow()
{
    showMoney();
    txtpiaohao->setFocus();
}

// A ticket's number, typed or scanned from the receipt.
void frmtuihuo::findTicket()
{
    const QString number = TrimBlanks(txtpiaohao->text());
    int deleted = 0;
    // Three answers are possible: no value for an unknown number, an empty list for a known ticket
    // whose sales have all been deleted, and a list of lines, with deleted counting those that are
    // gone.
    const std::optional<std::vector<SoldLine>> lines = SoldLinesOfTicket(ctx_.database(), number, &deleted);
    txtpiaohao->selectAll();
    if (!lines) {
        // The list is emptied before the message, so lines of an earlier search cannot be booked
        // after one that found nothing.
        showSold({}, {});
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此小票号!\n小票号: %1").arg(number));
        return;
    }
    showSold(*lines, QStringLiteral("小票号: %1").arg(number));
    if (lines->empty())
        Notice(*ctx_.dialogs, this, QStringLiteral("这张小票的销售记录都已在销售记录中删除, 没有可退的货品。"));
    else if (deleted > 0)
        Notice(*ctx_.dialogs, this,
               QStringLiteral("这张小票有 %1 行的销售记录已在销售记录中删除, 那几行不能退货。").arg(deleted));
}

// A sale without a ticket (the sales window's), by its day and goods number.
void frmtuihuo::findSales()
{
    if (!PassesChecks(*ctx_.dialogs, this, {{IsFilled(txtbianhao), QStringLiteral("请输入货品编号!"), txtbianhao}}))
        return;
    const QString number = TrimBlanks(txtbianhao->text());
    const std::vector<SoldLine> lines = SoldLinesOfDay(ctx_.database(), dt->date(), number);
    // As in findTicket, an empty result clears the lines of the search before, while new goods
    // already scanned stay.
    if (lines.empty()) {
        showSold({}, {});
        Notice(*ctx_.dialogs, this, QStringLiteral("这一天没有这个货品的销售记录!"));
        txtbianhao->selectAll();
        return;
    }
    showSold(lines, QStringLiteral("%1 货品 %2 的销售").arg(dt->date().toString(QStringLiteral("yyyy-MM-dd")), number));
}

// The searches and startAfresh all set the sold lines through here. sold_, back_ and the rows are
// replaced together, so index i means the same sale in each, and quantities typed for earlier
// lines are dropped. An empty list leaves the focus where it was.
void frmtuihuo::showSold(const std::vector<SoldLine>& lines, const QString& from)
{
    sold_ = lines;
    back_.assign(lines.size(), 0);
    lblyuan->setText(from);
    drawing_ = true;
    gridtui->setRowCount(int(lines.size()));
    for (int r = 0; r < int(lines.size()); ++r) {
        const SoldLine& l = lines[size_t(r)];
        // The unit price is the sum paid shared over the quantity sold: 2500 fen for 2 pieces
        // shows 12.50. A sold quantity of 0 shows a price of 0 instead of being divided by.
        const QString texts[] = {l.goodsNumber,
                                 l.name,
                                 MoneyText(l.sold > 0 ? ToFen(ToYuan(l.paid) / l.sold) : 0),
                                 NumberText(l.sold),
                                 NumberText(l.returned),
                                 NumberText(l.returnable()),
                                 QString()};
        for (int c = 0; c < int(std::size(texts)); ++c)
            gridtui->setItem(r, c, cell(texts[c], c == Back));
    }
    drawing_ = false;
    // A key pressed in the grid opens the editor on the current cell, so with the first quantity
    // cell current the cashier can type at once.
    if (!lines.empty()) {
        gridtui->setCurrentCell(0, Back);
        gridtui->setFocus();
    }
    showMoney();
}

// currentRow is -1 when no cell is current, and then row 0 comes next if there is one. After the
// last row, or with no rows, the focus goes to the new goods.
void frmtuihuo::nextSoldLine()
{
    const int row = gridtui->currentRow();
    if (row + 1 < gridtui->rowCount())
        gridtui->setCurrentCell(row + 1, Back);
    else
        txtxinbianhao->setFocus();
}

// Taken when it may come back, else told and put back as it was.
void frmtuihuo::soldEdited(QTableWidgetItem* item)
{
    // The column is not looked at, because the return quantity is the only one that showSold makes
    // editable.
    const size_t line = size_t(item->row());
    double quantity = 0;
    const QString problem = quantityProblem(TrimBlanks(item->text()), sold_[line].returnable(), &quantity);
    // back_ changes only when the quantity is taken, and the cell is then rewritten from back_.
    // With 3 returnable and 2 entered before, typing 5 brings the message and the cell shows 2
    // again; emptying the cell sets 0 and leaves it blank.
    if (problem.isEmpty())
        back_[line] = quantity;
    drawing_ = true;
    item->setText(back_[line] > 0 ? NumberText(back_[line]) : QString());
    drawing_ = false;
    showMoney();
    // Only a quantity above 0 moves on by itself; after a refusal or an emptied cell the line
    // stays current for another try.
    if (!problem.isEmpty())
        Notice(*ctx_.dialogs, this,
               QStringLiteral("%1\n货品编号: %2, 可退: %3")
                   .arg(problem, sold_[line].goodsNumber, NumberText(sold_[line].returnable())));
    else if (back_[line] > 0) // once the editor has closed
        QTimer::singleShot(0, this, [this] { nextSoldLine(); });
}

// The new goods of an exchange, scanned as at the checkout.
void frmtuihuo::scanNew()
{
    // An unknown number or a refusal by new_ returns before the grid is touched and leaves the
    // number selected, to be scanned over.
    const std::optional<ScannedGoods> goods = ScanGoods(ctx_.database(), TrimBlanks(txtxinbianhao->text()));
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
    // new_ says which line took the goods. An index equal to the row count is a new line, whose
    // items must exist before showNewLine writes to them; a smaller one already has its row.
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
    // Goods without a price open their price cell at once, since book turns back while one is
    // missing.
    if (!new_.lines()[size_t(line)].price)
        editNewPrice(line);
}

// Redraws the row from new_, after a scan and after an edit, taken or refused. The amount is
// reckoned with discount 0, as this grid has no discount column, and with price 0 while none is
// set.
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

// new_ decides on the text, and the row is redrawn from it either way, so a refused entry gives
// way to the old value. The text is copied first because the redraw overwrites the cell.
void frmtuihuo::newEdited(QTableWidgetItem* item)
{
    const int line = item->row();
    const QString text = TrimBlanks(item->text());
    QString problem;
    if (item->column() == NewPrice)
        problem = new_.setPrice(line, text);
    else if (item->column() == NewQuantity)
        problem = new_.setQuantity(line, text);
    showNewLine(line);
    showMoney();
    if (!problem.isEmpty()) {
        Notice(*ctx_.dialogs, this, problem);
        gridxin->setFocus();
        return;
    }
    txtxinbianhao->setFocus();
}

// Serves scanNew and book. The cell becomes current before the editor opens, so a later delete
// also means this line.
void frmtuihuo::editNewPrice(int line)
{
    gridxin->setCurrentCell(line, NewPrice);
    gridxin->setFocus();
    gridxin->editItem(gridxin->item(line, NewPrice));
}

// Without a current line nothing happens. The line leaves new_ and the grid together, or edits in
// the rows after it would reach the wrong goods.
void frmtuihuo::removeNew()
{
    const int line = gridxin->currentRow();
    if (line < 0 || line >= int(new_.lines().size()))
        return;
    new_.remove(line);
    gridxin->removeRow(line);
    showMoney();
}

// RefundFor gets the sold line itself and not the unit price in the grid, which is rounded: 3
// pieces for 1000 fen show 3.33 each, and three times that is only 9.99. Indexing back_ by i
// relies on showSold giving it the length of sold_.
Fen frmtuihuo::refund() const
{
    Fen total = 0;
    for (size_t i = 0; i < sold_.size(); ++i)
        total += RefundFor(sold_[i], back_[i]);
    return total;
}

// The difference is shown only when there are new goods. With 50.00 coming back and new goods for
// 80.00 it reads 应补 30.00, the other way round 应退 30.00; equal sums fall under 应退. The button's
// text turns from return to exchange by the same test.
void frmtuihuo::showMoney()
{
    const Fen back = refund(), due = new_.figures({}).due;
    lblyingtui->setText(MoneyText(back));
    lblxinhuo->setText(MoneyText(due));
    if (new_.isEmpty())
        lblchae->clear();
    else
        lblchae->setText(due > back ? QStringLiteral("应补: %1").arg(MoneyText(due - back))
                                    : QStringLiteral("应退: %1").arg(MoneyText(back - due)));
    cmdqueding->setText(new_.isEmpty() ? QStringLiteral("确定退货(&O)") : QStringLiteral("确定换货(&O)"));
}

// booked.exchange tells an exchange from a plain return. The sign of the difference is put into
// the word, 应补 above 0 and 应退 otherwise, which is why the sum itself is shown without a sign.
QString ReturnBookedText(const BookedReturn& booked)
{
    if (!booked.exchange)
        return QStringLiteral("退货成功! 退货单号: %1\n应退: %2 (%3)").arg(booked.number, MoneyText(booked.refund), booked.payment);
    const Fen difference = booked.difference();
    return QStringLiteral("换货成功! 退货单号: %1, 新小票号: %2\n%3: %4 (%5)")
        .arg(booked.number, booked.exchange->number, difference > 0 ? QStringLiteral("应补") : QStringLiteral("应退"),
             MoneyText(std::abs(difference)), booked.payment);
}

void frmtuihuo::book()
{
    // Lines with quantity 0 are left out. Each one sent names its sale by salesRow, not by its
    // place in the grid.
    ReturnRequest r;
    for (size_t i = 0; i < sold_.size(); ++i)
        if (back_[i] > 0)
            r.lines.push_back({sold_[i].salesRow, back_[i]});
    // The widget given with the message depends on what is lacking: the ticket box when no sale
    // has been looked up, the grid when only quantities are. New goods alone, with nothing coming
    // back, are turned away here too.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!r.lines.empty(), QStringLiteral("请选择要退的货品, 并填写退货数量!"),
                        sold_.empty() ? static_cast<QWidget*>(txtpiaohao) : gridtui}}))
        return;
    // Checked before the request is completed, so the price can be typed into the opened cell and
    // the booking tried again.
    if (const int unpriced = new_.unpricedLine(); unpriced >= 0) {
        Notice(*ctx_.dialogs, this,
               QStringLiteral("请输入单价!\n货品编号: %1").arg(new_.lines()[size_t(unpriced)].goods.number));
        editNewPrice(unpriced);
        return;
    }
    // The tick counts only while the box is enabled, which buildControls allows for administrators
    // alone.
    r.moneyOnly = chkjinqian->isEnabled() && chkjinqian->isChecked();
    // new_ goes along even when it is empty, so a plain return and an exchange take the same path.
    r.newLines = new_;
    r.payment = cmbfukuan->currentText();
    r.operatorName = ctx_.session.operatorName;
    r.when = QDateTime::currentDateTime();
    const ReturnOutcome outcome = BookReturn(ctx_.database(), r);
    if (!outcome.isBooked()) {
        Notice(*ctx_.dialogs, this, outcome.refusal); // the lines stay for the cashier to mend
        return;
    }
    // Runs only after a successful booking, and before handOn_ or the message. Both read from
    // outcome, which this does not touch.
    startAfresh();
    if (handOn_)
        handOn_(outcome.booked, this);
    else
        Notice(*ctx_.dialogs, this, ReturnBookedText(outcome.booked));
    txtpiaohao->setFocus();
}

// new_ is cleared before showSold, whose closing showMoney would otherwise still count the old
// goods and leave the button reading as an exchange. The date in dt is not reset, so the next
// search by day starts from the same date.
void frmtuihuo::startAfresh()
{
    new_.clear();
    gridxin->setRowCount(0);
    showSold({}, {});
    chkjinqian->setChecked(false);
    cmbfukuan->setCurrentIndex(0);
    txtpiaohao->clear();
    txtbianhao->clear();
    txtxinbianhao->clear();
}

// The window lives on the stack while exec runs. Closing it drops quantities and new goods that
// were not booked.
void OpenReturns(AppContext& ctx, QWidget* parent, ReturnHandOn handOn)
{
    frmtuihuo window(ctx, parent, std::move(handOn));
    window.exec();
}
