/*
 * Finds stored tickets by a range of days or by number, lists them in Grid1, and shows the lines
 * and figures of the one picked below. Both searches first empty the lower half and then fill the
 * list; a click on a row, or a number search that finds a single ticket, goes on to showTicket.
 * The ticket's key links the two halves: showTicket reads it from the row and fetches the ticket
 * by it, and reprintTicket hands the current row's key to the callback the opener gave.
 */
#include "frmxiaopiao.h"

#include "AppContext.h"
#include "CounterQueries.h"
#include "DatePicker.h"
#include "EntryChecks.h"
#include "RecordWidgets.h"
#include "ResultGrid.h"
#include "Text.h"
#include "Widgets.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmxiaopiao::frmxiaopiao(AppContext& ctx, QWidget* parent, TicketAction reprint)
    : ShopDialog(ctx, QStringLiteral("frmxiaopiao"), QStringLiteral("小票查询"), parent), reprint_(std::move(reprint))
{
    dtp = DatePicker(this, QStringLiteral("dtp"));
    dtp1 = DatePicker(this, QStringLiteral("dtp1"));
    cmdsou = NamedButton(this, QStringLiteral("cmdsou"), QStringLiteral("按日期查询(&S)"));
    txtpiaohao = NamedTextBox(this, QStringLiteral("txtpiaohao"));
    txtpiaohao->setMinimumWidth(160);
    cmdhao = NamedButton(this, QStringLiteral("cmdhao"), QStringLiteral("按小票号查询(&N)"));
    Grid1 = new ResultGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(860, 220);
    Grid2 = new ResultGrid(this);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    Grid2->setMinimumSize(860, 160);
    lblpiao = NamedLabel(this, "lblpiao", {});
    lblpiao->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭窗口(&C)"));

    // Enter walks through the dates: from the first to the second, and from there straight into
    // the search.
    onEnter(dtp, [this] { dtp1->setFocus(); });
    onEnter(dtp1, [this] { searchDays(); });
    onClick(cmdsou, [this] { searchDays(); });
    onEnterIfFilled(txtpiaohao, [this] { searchNumber(); });
    onClick(cmdhao, [this] { searchNumber(); });
    connect(Grid1, &ResultGrid::rowClicked, this, [this](int row) { guard([this, row] { showTicket(row); }); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
    // Without a callback cmdchongda stays null, which layOut and everything else must allow for.
    if (reprint_) {
        cmdchongda = NamedButton(this, QStringLiteral("cmdchongda"), QStringLiteral("重打小票(&R)"));
        onClick(cmdchongda, [this] { reprintTicket(); });
    }
    // Comes last because it places the widgets made above and tests whether cmdchongda was made.
    layOut();
}

void frmxiaopiao::layOut()
{
    auto* search = new QHBoxLayout;
    search->addWidget(NamedLabel(this, "Label2", "从:"));
    search->addWidget(dtp);
    search->addWidget(NamedLabel(this, "Label3", "到:"));
    search->addWidget(dtp1);
    search->addWidget(cmdsou);
    search->addSpacing(24);
    search->addWidget(NamedLabel(this, "Label4", "小票号:"));
    search->addWidget(txtpiaohao);
    search->addWidget(cmdhao);
    search->addStretch();

    auto* tickets = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("小票"));
    (new QVBoxLayout(tickets))->addWidget(Grid1);
    auto* lines = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("小票明细"));
    auto* linesBox = new QVBoxLayout(lines);
    linesBox->addWidget(Grid2);
    linesBox->addWidget(lblpiao);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    if (cmdchongda)
        bottom->addWidget(cmdchongda);
    bottom->addWidget(cmdclose);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, "Label1", "小票查询", "隶书", 21.75), 0, Qt::AlignCenter);
    window->addLayout(search);
    // Both frames have stretch 1, so extra height is shared equally between the tickets and their
    // lines.
    window->addWidget(tickets, 1);
    window->addWidget(lines, 1);
    window->addLayout(bottom);
}

void frmxiaopiao::firstShow()
{
    searchDays();
}

// Asks for the lines of ticket 0, a key no stored ticket has, so the grid is emptied by the same
// query that fills it.
void frmxiaopiao::clearTicket()
{
    LoadGrid(*Grid2, TicketLines(ctx_.database(), 0));
    lblpiao->clear();
}

void frmxiaopiao::searchDays()
{
    // Cleared before the list is read, so the details of an earlier ticket never stand beside a
    // new list.
    clearTicket();
    LoadGrid(*Grid1, [this] { return TicketsOfDays(ctx_.database(), dtp->date(), dtp1->date()); });
}

// When several tickets match, the details stay empty until a row is clicked.
void frmxiaopiao::searchNumber()
{
    clearTicket();
    const QString text = TrimBlanks(txtpiaohao->text());
    LoadGrid(*Grid1, [this, text] { return TicketsByNumber(ctx_.database(), text); });
    if (Grid1->rows() == 2) // the header and one ticket, as a scanned receipt finds it
        showTicket(1);
}

void frmxiaopiao::showTicket(int row)
{
    const QString id = Grid1->cellText(row, 0);
    // A row without a key names no ticket; what is shown below stays as it was.
    if (id.isEmpty())
        return;
    const std::optional<StoredTicket> t = TicketById(ctx_.database(), id.toLongLong());
    if (!t)
        return;
    LoadGrid(*Grid2, TicketLines(ctx_.database(), t->id));
    // The first arg call fills %1 to %9 in one pass; %10 is then the lowest marker left, and the
    // second call fills it with the change.
    lblpiao->setText(QStringLiteral("小票号: %1   %2 %3   收银员: %4   合计: %5   整单优惠: %6   应收: %7   %8 实收: %9   找零: %10")
                         .arg(t->number, t->day.toString(QStringLiteral("yyyy-MM-dd")), t->time, t->operatorName,
                              MoneyText(t->total), MoneyText(t->discount), MoneyText(t->due), t->payment,
                              MoneyText(t->received))
                         .arg(MoneyText(t->change)));
    // Each return adds one line below the figures, so the label's text must be set first. The
    // exchange ticket is named only where the return has one.
    for (const TicketReturn& r : ReturnsOfTicket(ctx_.database(), t->id))
        lblpiao->setText(lblpiao->text() + QStringLiteral("\n退货 %1: 应退 %2").arg(r.number, MoneyText(r.refund))
                         + (r.exchangeTicket.isEmpty() ? QString() : QStringLiteral(", 换货小票 ") + r.exchangeTicket));
}

void frmxiaopiao::reprintTicket()
{
    const std::optional<qint64> ticket = CurrentKey(*Grid1);
    // Must come before the key is read: with no ticket picked the optional is empty and there is
    // nothing to hand over.
    if (!PassesChecks(*ctx_.dialogs, this, {{ticket.has_value(), QStringLiteral("请先选中要重打的小票!"), Grid1}}))
        return;
    reprint_(*ticket, this);
    // Reached only when the callback returns; if it throws, no notice claims the reprint was sent.
    // Column 1 holds the ticket's number, column 0 its key.
    Notice(*ctx_.dialogs, this, QStringLiteral("小票 %1 已送去重打。").arg(Grid1->cellText(Grid1->currentRow(), 1)));
}

void OpenTicketQuery(AppContext& ctx, QWidget* parent, TicketAction reprint)
{
    frmxiaopiao window(ctx, parent, std::move(reprint));
    // Blocks until the window closes, so the window can live on the stack.
    window.exec();
}
