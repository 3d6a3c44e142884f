/*
 * Runs the till: scanned or typed goods numbers build up a Ticket, the grid shows it, and checking
 * out books it to the database. ticket_ holds the truth and grid row n stands for ticket line n,
 * so lines are added, removed and cleared in both together. An edit in the grid goes first to the
 * ticket, which takes or refuses it, and the row is then redrawn from the ticket. A change of
 * line, discount or payment ends in showTotals, which works out the figures afresh. The drawing_
 * flag keeps the code's own writes from passing for the cashier's edits.
 */
#include "frmshouyin.h"

#include "AppContext.h"
#include "CounterQueries.h"
#include "EntryChecks.h"
#include "NumberFormat.h"
#include "RetailPrice.h"
#include "Text.h"
#include "Widgets.h"

#include <QComboBox>
#include <QDateTime>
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

// The order matches the Column enum, since cells are written and read by those numbers. The size
// of this list also sets the grid's column count and the number of cells addRow makes.
const QStringList lineHeaders = {QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("货品规格"),
                                 QStringLiteral("单价"),     QStringLiteral("数量"),     QStringLiteral("折扣 (%)"),
                                 QStringLiteral("金额")};
// These texts are both what the cashier sees and what typedDiscount and takeOffOddFen look for.
// Percent goes into the box first, which makes it the kind startAfresh returns to with index 0.
const QString percentKind = QStringLiteral("%");
const QString amountKind = QStringLiteral("元");

// The font is enlarged and made bold before the size is measured, because the width has to fit the
// sample figure in that final font.
QLabel* moneyLabel(QWidget* parent, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    label->setFont(font);
    // A fixed size: a new figure then redraws the label alone, never the window's layout.
    label->setFixedSize(QFontMetrics(font).horizontalAdvance(QStringLiteral("-00000000000.00")),
                        QFontMetrics(font).height() + 4);
    return label;
}

QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    // A new item is editable by default, so a read-only cell must have that flag taken off. The
    // other flags stay, and the cell can still be selected.
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// An entry box's number, when the whole box is one (as the sales window reads its boxes).
std::optional<double> numberIn(const QLineEdit* box)
{
    const QString text = TrimBlanks(box->text());
    if (!IsNumberText(text))
        return std::nullopt;
    return LeadingNumber(text);
}

// The ticket's lines. A line added at the end, in sight, redraws that line alone: the view's
// own handling of a new row repaints every line in sight, each cell's text shaped anew,
// which made most of a scan's cost.
class LineGrid : public QTableWidget {
public:
    LineGrid(int columns, QWidget* parent) : QTableWidget(0, columns, parent)
    {
        // Where this Qt connects the count by name, the view's own handling is replaced for
        // lines added at the end; elsewhere it is kept as it is.
        if (disconnect(verticalHeader(), SIGNAL(sectionCountChanged(int,int)), this, SLOT(rowCountChanged(int,int))))
            connect(verticalHeader(), &QHeaderView::sectionCountChanged, this, &LineGrid::linesCounted);
    }

private:
    // The old count is also the index of the added row: going from 11 lines to 12, the new one is
    // row 11. The count does not tell where a row went in, so this relies on addRow inserting at
    // the end.
    void linesCounted(int before, int now)
    {
        // Several rows at once, a removal, or a window not yet shown are left to the view's own
        // handling.
        if (now != before + 1 || !isVisible()) {
            rowCountChanged(before, now);
            return;
        }
        updateGeometries(); // the header and the scroll bar take the new line
        // The whole line must lie in the viewport to be drawn alone; one cut off at the lower edge
        // counts as out of sight.
        const QRect line(0, rowViewportPosition(before), viewport()->width(), rowHeight(before));
        // A line out of sight is scrolled to next, which moves every line: all are drawn.
        viewport()->update(viewport()->rect().contains(line) ? QRegion(line) : QRegion(viewport()->rect()));
    }
};

} // namespace

// buildControls has to run before layOut, which places the controls it creates. The first figures
// wait for firstShow.
frmshouyin::frmshouyin(AppContext& ctx, QWidget* parent, TicketHandOn handOn)
    : ShopDialog(ctx, QStringLiteral("frmshouyin"), QStringLiteral("收银台"), parent), handOn_(std::move(handOn))
{
    buildControls();
    layOut();
}

// The combo boxes are filled before they are connected. Filling an empty one selects its first
// entry, and a connected one would then run showTotals or paymentChosen while some of the controls
// they use do not exist yet.
void frmshouyin::buildControls()
{
    txtbianhao = NamedTextBox(this, QStringLiteral("txtbianhao"));
    txtbianhao->setMinimumWidth(220);
    gridhang = new LineGrid(int(lineHeaders.size()), this);
    gridhang->setObjectName(QStringLiteral("gridhang"));
    gridhang->setHorizontalHeaderLabels(lineHeaders);
    gridhang->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridhang->setSelectionMode(QAbstractItemView::SingleSelection);
    gridhang->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
    gridhang->setMinimumSize(780, 360);
    gridhang->horizontalHeader()->setStretchLastSection(true);
    // The columns always fit (the last one takes what is left). When the vertical bar first
    // shows, this Qt stretches the last column a few pixels short of the narrower view, and
    // a needless horizontal bar took a line's room from the 12th line on.
    gridhang->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Six widths for seven columns: the amount, the last one, needs none because it stretches.
    const int widths[] = {120, 190, 110, 80, 70, 80};
    for (int c = 0; c < int(std::size(widths)); ++c)
        gridhang->setColumnWidth(c, widths[c]);
    cmdshanchu = NamedButton(this, QStringLiteral("cmdshanchu"), QStringLiteral("删除行(&D)"));
    cmdjizhu = NamedButton(this, QStringLiteral("cmdjizhu"), QStringLiteral("记住为零售价(&M)"));
    cmdjizhu->setEnabled(ctx_.session.isAdmin);
    lblheji = moneyLabel(this, QStringLiteral("lblheji"));
    txtzhekou = NamedTextBox(this, QStringLiteral("txtzhekou"));
    txtzhekou->setMinimumWidth(70);
    cmbzhekou = new QComboBox(this);
    cmbzhekou->setObjectName(QStringLiteral("cmbzhekou"));
    cmbzhekou->addItems({percentKind, amountKind});
    cmdmoling = NamedButton(this, QStringLiteral("cmdmoling"), QStringLiteral("抹零(&L)"));
    lblyingshou = moneyLabel(this, QStringLiteral("lblyingshou"));
    cmbfukuan = new QComboBox(this);
    cmbfukuan->setObjectName(QStringLiteral("cmbfukuan"));
    cmbfukuan->addItems(PaymentMethods);
    txtshishou = NamedTextBox(this, QStringLiteral("txtshishou"));
    lblzhaoling = moneyLabel(this, QStringLiteral("lblzhaoling"));
    cmdjiezhang = NamedButton(this, QStringLiteral("cmdjiezhang"), QStringLiteral("结账(&J)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));

    // Enter in the empty number box goes on to the payment: a scanner never sends that.
    onEnter(txtbianhao, [this] {
        // Cash leads to the received box. For other payments that box is disabled and cannot take
        // the focus, so the checkout button gets it. With an empty ticket the focus stays here.
        if (IsFilled(txtbianhao))
            scan();
        else if (!ticket_.isEmpty())
            (txtshishou->isEnabled() ? txtshishou : static_cast<QWidget*>(cmdjiezhang))->setFocus();
    });
    filterKeys(gridhang, [this](QKeyEvent* key) {
        if (key->key() != Qt::Key_Delete)
            return false;
        guard([this] { removeLine(); });
        return true;
    });
    // A cell written by the code fires itemChanged just as a typed one does. Without the drawing_
    // test, showLine would set off cellEdited, which calls showLine again.
    connect(gridhang, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!drawing_)
            guard([this, item] { cellEdited(item); });
    });
    for (QLineEdit* box : {txtzhekou, txtshishou})
        connect(box, &QLineEdit::textChanged, this, [this] { guard([this] { showTotals(); }); });
    connect(cmbzhekou, &QComboBox::currentIndexChanged, this, [this] { guard([this] { showTotals(); }); });
    connect(cmbfukuan, &QComboBox::currentIndexChanged, this, [this] { guard([this] { paymentChosen(); }); });
    enterMovesTo(txtzhekou, cmbfukuan);
    onEnter(txtshishou, [this] { checkOut(); });
    onClick(cmdshanchu, [this] { removeLine(); });
    onClick(cmdjizhu, [this] { rememberPrice(); });
    onClick(cmdmoling, [this] { takeOffOddFen(); });
    onClick(cmdjiezhang, [this] { checkOut(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    // setTabOrder puts one widget right after another, so the pairs are linked from front to back.
    QWidget* const order[] = {txtbianhao, gridhang, txtzhekou, cmbzhekou, cmbfukuan, txtshishou, cmdjiezhang};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Row 6 is empty and takes the spare height, which keeps the checkout button at the bottom of the
// frame, across both columns.
QWidget* frmshouyin::totalsFrame()
{
    auto* frame = NamedFrame(this, QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    AddLabelledBox(grid, 0, 0, "Label3", "合计:", lblheji);
    auto* discount = new QHBoxLayout;
    discount->addWidget(txtzhekou, 1);
    discount->addWidget(cmbzhekou);
    discount->addWidget(cmdmoling);
    grid->addWidget(NamedLabel(this, "Label4", "整单优惠:"), 1, 0, Qt::AlignRight);
    grid->addLayout(discount, 1, 1);
    AddLabelledBox(grid, 2, 0, "Label5", "应收:", lblyingshou);
    AddLabelledBox(grid, 3, 0, "Label6", "付款方式:", cmbfukuan);
    AddLabelledBox(grid, 4, 0, "Label7", "实收:", txtshishou);
    AddLabelledBox(grid, 5, 0, "Label8", "找零:", lblzhaoling);
    grid->setRowStretch(6, 1);
    grid->addWidget(cmdjiezhang, 7, 0, 1, 2);
    return frame;
}

// The stretch goes to the middle row and, within it, to the grid, so a larger window gives its
// extra room to the ticket's lines.
void frmshouyin::layOut()
{
    auto* scanLine = new QHBoxLayout;
    scanLine->addWidget(NamedLabel(this, "Label2", "货品编号:"));
    scanLine->addWidget(txtbianhao);
    scanLine->addStretch();
    scanLine->addWidget(cmdshanchu);
    scanLine->addWidget(cmdjizhu);

    auto* middle = new QHBoxLayout;
    middle->addWidget(gridhang, 1);
    middle->addWidget(totalsFrame());

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "收银台", "隶书", 21.75), 0, Qt::AlignCenter);
    window->addLayout(scanLine);
    window->addLayout(middle, 1);
    window->addLayout(bottom);
}

// paymentChosen opens or shuts the received box to match the method selected at the start; that
// selection was made before its signal was connected.
void frmshouyin::firstShow()
{
    showTotals();
    paymentChosen();
    txtbianhao->setFocus();
}

// A scanner types the number and Enter: one more of the goods on the ticket.
void frmshouyin::scan()
{
    // Two refusals are possible, an unknown number and one from the ticket itself. Both return
    // before the grid is touched.
    const QString number = TrimBlanks(txtbianhao->text());
    const std::optional<ScannedGoods> goods = ScanGoods(ctx_.database(), number);
    txtbianhao->selectAll(); // a refusal leaves the number ready to be scanned over
    if (!goods) {
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        txtbianhao->selectAll();
        return;
    }
    int line = 0;
    if (const QString problem = ticket_.scan(*goods, &line); !problem.isEmpty()) {
        Notice(*ctx_.dialogs, this, problem);
        txtbianhao->selectAll();
        return;
    }
    if (line == gridhang->rowCount())
        addRow();
    showLine(line);
    // Makes the scanned line the current one, which is the line removeLine and rememberPrice act
    // on. This moves no focus, so the next scan still lands in the number box.
    gridhang->setCurrentCell(line, Quantity);
    showTotals();
    txtbianhao->clear();
    // Goods without a price stay on the ticket, but the cashier is taken straight to the price
    // cell, as checkOut will not book a line without one.
    if (!ticket_.lines()[size_t(line)].price)
        editPrice(line);
}

// Appends a row of empty items, which showLine expects to find when it writes the texts. The three
// editable columns are the ones cellEdited passes on to the ticket.
void frmshouyin::addRow()
{
    const int row = gridhang->rowCount();
    drawing_ = true;
    gridhang->insertRow(row);
    for (int c = 0; c < int(lineHeaders.size()); ++c)
        gridhang->setItem(row, c, cell({}, c == Price || c == Quantity || c == Discount));
    drawing_ = false;
}

// Redraws the row wholly from the ticket, which also undoes an edit that was refused. A missing
// price shows as an empty cell and counts as 0 in the amount.
void frmshouyin::showLine(int line)
{
    const TicketLine& l = ticket_.lines()[size_t(line)];
    // In the order of the Column enum, as text c is written into column c.
    const QString texts[] = {l.goods.number,
                             l.goods.name,
                             l.goods.spec,
                             l.price ? NumberText(*l.price) : QString(),
                             NumberText(l.quantity),
                             NumberText(l.discount),
                             MoneyText(LineAmount(l.price.value_or(0), l.quantity, l.discount))};
    drawing_ = true;
    for (int c = 0; c < int(std::size(texts)); ++c)
        gridhang->item(line, c)->setText(texts[c]);
    drawing_ = false;
}

// A line edited in the grid: taken when the ticket takes it, else told and put back.
void frmshouyin::cellEdited(QTableWidgetItem* item)
{
    const int line = item->row();
    // The typed text is copied here because showLine overwrites the cell with what the ticket
    // holds.
    const QString text = TrimBlanks(item->text());
    QString problem;
    if (item->column() == Price)
        problem = ticket_.setPrice(line, text);
    else if (item->column() == Quantity)
        problem = ticket_.setQuantity(line, text);
    else if (item->column() == Discount)
        problem = ticket_.setDiscount(line, text);
    showLine(line);
    showTotals();
    // The message comes after the redraw, so the old value is already back in the cell. A refusal
    // keeps the focus in the grid for another try; an edit that was taken returns it to the number
    // box for the next scan.
    if (!problem.isEmpty()) {
        Notice(*ctx_.dialogs, this, problem);
        gridhang->setFocus();
        return;
    }
    txtbianhao->setFocus();
}

// Serves scan and checkOut for a line without a price. The cell is made current and the grid
// focused first, so that what is typed next goes into the price.
void frmshouyin::editPrice(int line)
{
    gridhang->setCurrentCell(line, Price);
    gridhang->setFocus();
    gridhang->editItem(gridhang->item(line, Price));
}

// Reached from the button and from the Delete key. currentRow is -1 when no line is current, and
// the range test then ends the call. Ticket line and row must go together, or later rows would
// point at the wrong ticket line.
void frmshouyin::removeLine()
{
    const int line = gridhang->currentRow();
    if (line < 0 || line >= int(ticket_.lines().size()))
        return;
    ticket_.remove(line);
    gridhang->removeRow(line);
    showTotals();
}

// Administrators only: the line's price becomes the goods' retail price for later scans.
void frmshouyin::rememberPrice()
{
    const int line = gridhang->currentRow();
    // Two separate rounds of checks: the next one looks into the line, so it may run only after
    // this one has shown the index to be in range.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{line >= 0 && line < int(ticket_.lines().size()), QStringLiteral("请先选择一行!"), gridhang}}))
        return;
    const TicketLine& l = ticket_.lines()[size_t(line)];
    if (!PassesChecks(*ctx_.dialogs, this, {{l.price.has_value(), QStringLiteral("请输入单价!"), gridhang}}))
        return;
    // Stored under the goods number and apart from this ticket, whose lines keep the prices they
    // have.
    SetRetailPrice(ctx_.database(), l.goods.number, *l.price);
    Notice(*ctx_.dialogs, this,
           QStringLiteral("货品 %1 的零售价已记住: %2").arg(l.goods.number, NumberText(*l.price)));
}

// An empty box means no discount, 0 of whichever kind is chosen. Text that is no number becomes
// NaN, so that DiscountProblem gets to judge it instead of its passing for no discount.
TicketDiscount frmshouyin::typedDiscount() const
{
    const TicketDiscount::Kind kind
        = cmbzhekou->currentText() == amountKind ? TicketDiscount::Kind::Amount : TicketDiscount::Kind::Percent;
    if (TrimBlanks(txtzhekou->text()).isEmpty())
        return {kind, 0};
    return {kind, numberIn(txtzhekou).value_or(std::nan(""))};
}

// 抹零: the jiao and fen of the total are taken off, as an amount.
void frmshouyin::takeOffOddFen()
{
    // The total before the ticket discount, modulo 100, is what comes off: 12345 fen leaves 45,
    // the box gets 0.45 and 123.00 is due. A discount typed before is replaced.
    const Fen total = ticket_.figures({}).total;
    cmbzhekou->setCurrentIndex(cmbzhekou->findText(amountKind));
    txtzhekou->setText(MoneyText(total % 100));
    showTotals();
}

// The total leaves out the ticket discount; the due sum includes it. This runs at each change of
// the boxes, so a discount that will not do shows a dash and no change instead of a message: the
// cashier may still be typing.
void frmshouyin::showTotals()
{
    const Fen total = ticket_.figures({}).total;
    lblheji->setText(MoneyText(total));
    const TicketDiscount discount = typedDiscount();
    if (!DiscountProblem(total, discount).isEmpty()) {
        lblyingshou->setText(QStringLiteral("—"));
        lblzhaoling->clear();
        return;
    }
    const Fen due = ticket_.figures(discount).due;
    lblyingshou->setText(MoneyText(due));
    // For payments other than cash the disabled box follows the due sum. Writing a new sum fires
    // textChanged and runs showTotals once more inside this call; that round writes the same text,
    // which sends no signal, and the nesting ends there.
    if (!txtshishou->isEnabled())
        txtshishou->setText(MoneyText(due));
    const std::optional<double> received = numberIn(txtshishou);
    // The size is tested before ToFen converts the number, so nothing from MostFen upwards is
    // converted. With 86.50 due and 100 received, 10000 - 8650 leaves 1350 and the label shows
    // 13.50. Too little received leaves the label empty.
    const bool covered = received && std::abs(*received) < ToYuan(MostFen) && ToFen(*received) >= due;
    lblzhaoling->setText(covered && txtshishou->isEnabled() ? MoneyText(ToFen(*received) - due) : QString());
}

// Only cash is counted out at the till; any other payment is exactly what is due.
void frmshouyin::paymentChosen()
{
    const bool cash = cmbfukuan->currentText() == PaymentMethods.first();
    // The box has to be enabled before it is cleared: clearing runs showTotals, which would write
    // the due sum back into a box that is still disabled.
    txtshishou->setEnabled(cash);
    if (cash)
        txtshishou->clear();
    showTotals();
}

// Returns true only when both results are filled and hold up. The checks run one after another
// because each needs the one before: the due sum needs a good discount, and the received sum is
// converted only once it is a number below MostFen.
bool frmshouyin::discountAndPayment(TicketDiscount* discount, Payment* payment)
{
    *discount = typedDiscount();
    const Fen total = ticket_.figures({}).total;
    const QString discountProblem = DiscountProblem(total, *discount);
    if (!PassesChecks(*ctx_.dialogs, this, {{discountProblem.isEmpty(), discountProblem, txtzhekou}}))
        return false;
    const Fen due = ticket_.figures(*discount).due;
    // For payments other than cash this reads the due sum that showTotals put into the disabled
    // box, so they need no branch of their own.
    const std::optional<double> received = numberIn(txtshishou);
    const bool sensible = received && std::abs(*received) < ToYuan(MostFen);
    if (!PassesChecks(*ctx_.dialogs, this, {{sensible, QStringLiteral("实收必须是金额数字!"), txtshishou}}))
        return false;
    *payment = {cmbfukuan->currentText(), ToFen(*received)};
    return PassesChecks(*ctx_.dialogs, this, {{PaymentProblem(*payment, due).isEmpty(), PaymentProblem(*payment, due), txtshishou}});
}

// Meant for a ticket that was not booked. Every refusal other than unknown goods is told as goods
// over stock, so a further kind of refusal needs its own branch here.
QString frmshouyin::refusedLine(const TicketOutcome& outcome)
{
    if (outcome.outcome == BookingOutcome::UnknownGoods)
        return QStringLiteral("查无此编号!\n货品编号: %1 已不在货品资料中, 请删除这一行。").arg(outcome.goodsNumber);
    return OverStockText(outcome.goodsNumber);
}

// Each check ends the attempt at its first failure, with the ticket still as it was.
void frmshouyin::checkOut()
{
    if (!PassesChecks(*ctx_.dialogs, this, {{!ticket_.isEmpty(), QStringLiteral("小票上还没有货品!"), txtbianhao}}))
        return;
    // A negative index means that no line lacks a price.
    if (const int unpriced = ticket_.unpricedLine(); unpriced >= 0) {
        Notice(*ctx_.dialogs, this,
               QStringLiteral("请输入单价!\n货品编号: %1").arg(ticket_.lines()[size_t(unpriced)].goods.number));
        editPrice(unpriced);
        return;
    }
    TicketDiscount discount;
    Payment payment;
    if (!discountAndPayment(&discount, &payment))
        return;
    const TicketOutcome outcome = BookTicket(ctx_.database(), ticket_, discount, payment, ctx_.session.operatorName,
                                             QDateTime::currentDateTime());
    if (outcome.outcome != BookingOutcome::Booked) {
        Notice(*ctx_.dialogs, this, refusedLine(outcome)); // the ticket stays for the cashier to mend
        return;
    }
    // The window is emptied before handOn_ or the message runs. Both read the booked ticket from
    // outcome, which clearing ticket_ leaves alone.
    startAfresh();
    if (handOn_)
        handOn_(outcome.ticket, this);
    else
        Notice(*ctx_.dialogs, this, QStringLiteral("结账成功! 小票号: %1").arg(outcome.ticket.number));
    txtbianhao->setFocus();
}

// ticket_ is cleared first, because resetting the boxes fires showTotals and paymentChosen, which
// must already reckon with an empty ticket. Going back to payment index 0 also reopens a received
// box that was disabled.
void frmshouyin::startAfresh()
{
    ticket_.clear();
    gridhang->setRowCount(0);
    txtzhekou->clear();
    cmbzhekou->setCurrentIndex(0);
    cmbfukuan->setCurrentIndex(0);
    txtshishou->clear();
    txtbianhao->clear();
    showTotals();
}

// exec returns when the window closes, so the window can live on the stack. A ticket not booked by
// then is dropped with it.
void OpenCheckout(AppContext& ctx, QWidget* parent, TicketHandOn handOn)
{
    frmshouyin window(ctx, parent, std::move(handOn));
    window.exec();
}
