/*
 * Runs a stocktaking dialog around one current count, whose key sits in count_ and whose figures
 * sit in totals_. A count becomes current through load(), reached by starting one, continuing one
 * or the first showing of the window. Scanned and typed entries go to the database first; the
 * answer then passes to showEntry(), which patches one grid row and the totals instead of reading
 * the whole list again. Booking or abandoning empties count_, and entries are refused until
 * another count is loaded.
 */
#include "frmpandian.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsBoxes.h"
#include "NumberFormat.h"
#include "ResultGrid.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// bookingQuestion() asks for one number more than this, so that it can tell a full list from a cut
// one.
constexpr int mostNamed = 20; // goods numbers a message lists at most

// The second argument is the full number of goods, which may be larger than the list handed in.
// With 20 numbers and all = 35 the text ends in " 等 35 种"; with all = 20 nothing is added.
QString listed(const QStringList& numbers, qint64 all)
{
    QString text = numbers.join(QStringLiteral(", "));
    if (all > numbers.size())
        text += QStringLiteral(" 等 %1 种").arg(all);
    return text;
}

// The grid row of the record with this key; 0 when none.
int rowOfKey(const ResultGrid& grid, qint64 key)
{
    // Records count from 0 and grid rows from 1, so record 4 is row 5, and 0 stays free to mean
    // that no record matched. The key is read from column 0, the same column showEntry() takes it
    // from.
    const ResultSet& shown = GridResult(grid);
    for (int r = 0; r < shown.recordCount(); ++r)
        if (shown.value(r, 0).toLongLong() == key)
            return r + 1;
    return 0;
}

} // namespace

// Always a decimal point and no thousands separators, whatever the system locale: 1234.5 becomes
// "1234.50".
QString MoneyText(double value)
{
    return QString::number(value, 'f', 2);
}

frmpandian::frmpandian(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmpandian"), QStringLiteral("库存盘点"), parent)
{
    lblpandian = NamedLabel(this, QStringLiteral("lblpandian"), QStringLiteral("尚未选择盘点"));
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("盘点清单"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(860, 300);
    (new QVBoxLayout(Frame1))->addWidget(Grid1);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("库存盘点"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    // countFrame(), entryFrame(), totalsLine() and bookingLine() create the controls and set the
    // member pointers, so the connections below must come after these calls.
    window->addWidget(countFrame());
    window->addWidget(lblpandian);
    window->addWidget(entryFrame());
    window->addWidget(Frame1);
    window->addLayout(totalsLine());
    window->addLayout(bookingLine());
    window->setSizeConstraint(QLayout::SetFixedSize);

    // Connected only after countFrame() has filled the box, so the first item becoming current
    // does not run chooseScope(). The starting state, with the value box disabled, is set there by
    // hand.
    connect(cmbfanwei, &QComboBox::currentIndexChanged, this, [this] { guard([this] { chooseScope(); }); });
    onClick(cmdkaishi, [this] { startCount(); });
    onClick(cmdjixu, [this] { continueCount(); });
    onClick(cmdzuofei, [this] { abandonCount(); });
    onEnterIfFilled(txtbianhao, [this] { scan(); });
    onEnterIfFilled(txtshuliang, [this] { enterQuantity(); });
    onClick(cmdluru, [this] { enterQuantity(); });
    onClick(cmdjizhang, [this] { book(); });
    connect(cmdclose, &QPushButton::clicked, this, &QDialog::close);
}

QWidget* frmpandian::countFrame()
{
    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("盘点单"));
    cmbfanwei = new QComboBox(Frame2);
    cmbfanwei->setObjectName(QStringLiteral("cmbfanwei"));
    // The order is fixed: startCount() casts the index straight to CountScope, and chooseScope()
    // treats 0 as everything, 1 as category and the remaining index as brand. Moving or inserting
    // an item changes what gets counted.
    cmbfanwei->addItems({QStringLiteral("全部货品"), QStringLiteral("按类别"), QStringLiteral("按品牌")});
    cmbzhi = new QComboBox(Frame2);
    cmbzhi->setObjectName(QStringLiteral("cmbzhi"));
    cmbzhi->setMinimumWidth(140);
    cmbzhi->setEnabled(false);
    cmdkaishi = NamedButton(Frame2, QStringLiteral("cmdkaishi"), QStringLiteral("开始盘点(&N)"));
    cmbweiwan = new QComboBox(Frame2);
    cmbweiwan->setObjectName(QStringLiteral("cmbweiwan"));
    cmbweiwan->setMinimumWidth(360);
    cmdjixu = NamedButton(Frame2, QStringLiteral("cmdjixu"), QStringLiteral("继续盘点(&G)"));
    cmdzuofei = NamedButton(Frame2, QStringLiteral("cmdzuofei"), QStringLiteral("作废盘点(&D)"));

    auto* grid = new QGridLayout(Frame2);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label2"), QStringLiteral("新的盘点:")), 0, 0);
    grid->addWidget(cmbfanwei, 0, 1);
    grid->addWidget(cmbzhi, 0, 2);
    grid->addWidget(cmdkaishi, 0, 3);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label3"), QStringLiteral("未完成的盘点:")), 1, 0);
    grid->addWidget(cmbweiwan, 1, 1, 1, 2);
    grid->addWidget(cmdjixu, 1, 3);
    grid->addWidget(cmdzuofei, 1, 4);
    grid->setColumnStretch(5, 1);
    return Frame2;
}

QWidget* frmpandian::entryFrame()
{
    QGroupBox* Frame3 = NamedFrame(this, QStringLiteral("Frame3"), QStringLiteral("录入实盘数量"));
    txtbianhao = NamedTextBox(Frame3, QStringLiteral("txtbianhao"));
    txtshuliang = NamedTextBox(Frame3, QStringLiteral("txtshuliang"));
    cmdluru = NamedButton(Frame3, QStringLiteral("cmdluru"), QStringLiteral("录入数量(&L)"));
    auto* row = new QHBoxLayout(Frame3);
    row->addWidget(NamedLabel(Frame3, QStringLiteral("Label4"), QStringLiteral("货品编号 (扫描一次加 1):")));
    row->addWidget(txtbianhao);
    row->addSpacing(20);
    row->addWidget(NamedLabel(Frame3, QStringLiteral("Label5"), QStringLiteral("实盘数量:")));
    row->addWidget(txtshuliang);
    row->addWidget(cmdluru);
    row->addStretch();
    return Frame3;
}

QLayout* frmpandian::totalsLine()
{
    lblhuopin = NamedLabel(this, QStringLiteral("lblhuopin"), QStringLiteral("0"));
    lblyipan = NamedLabel(this, QStringLiteral("lblyipan"), QStringLiteral("0"));
    lblpanying = NamedLabel(this, QStringLiteral("lblpanying"), MoneyText(0));
    lblpankui = NamedLabel(this, QStringLiteral("lblpankui"), MoneyText(0));
    auto* line = new QHBoxLayout;
    // Captions are plain literals holding Chinese text and must be decoded as UTF-8; the object
    // names are ASCII, for which Latin-1 is enough. The figure labels have to exist before this is
    // called on them.
    const auto pair = [&](const char* name, const char* caption, QLabel* figure) {
        line->addWidget(NamedLabel(this, QString::fromLatin1(name), QString::fromUtf8(caption)));
        figure->setMinimumWidth(80);
        line->addWidget(figure);
    };
    pair("Label6", "盘点货品:", lblhuopin);
    pair("Label7", "已盘:", lblyipan);
    pair("Label8", "盘盈金额:", lblpanying);
    pair("Label9", "盘亏金额:", lblpankui);
    line->addStretch();
    return line;
}

QLayout* frmpandian::bookingLine()
{
    // Read in three places when booking: to choose the warning text, to allow booking with nothing
    // counted, and to fill the request.
    chkweipan = new QCheckBox(QStringLiteral("未盘点的货品按 0 计"), this);
    chkweipan->setObjectName(QStringLiteral("chkweipan"));
    txtyuanyin = NamedTextBox(this, QStringLiteral("txtyuanyin"));
    txtyuanyin->setText(QStringLiteral("盘点"));
    cmdjizhang = NamedButton(this, QStringLiteral("cmdjizhang"), QStringLiteral("盘点记账(&B)"));
    cmdclose = NamedButton(this, QStringLiteral("cmdclose"), QStringLiteral("关闭(&C)"));
    auto* line = new QHBoxLayout;
    line->addWidget(chkweipan);
    line->addSpacing(20);
    line->addWidget(NamedLabel(this, QStringLiteral("Label10"), QStringLiteral("原因:")));
    line->addWidget(txtyuanyin);
    line->addStretch();
    line->addWidget(cmdjizhang);
    line->addWidget(cmdclose);
    return line;
}

void frmpandian::firstShow()
{
    // Must come before load(), which takes the caption of the count from this list.
    fillOpenCounts();
    // The newest count left open is where the operator most likely goes on.
    if (cmbweiwan->count() > 0)
        load(cmbweiwan->itemData(0).toLongLong());
    txtbianhao->setFocus();
}

void frmpandian::fillOpenCounts()
{
    const ResultSet counts = OpenCounts(ctx_.database());
    // The query has already run by now, so if it throws, the old list stays. Adding the first item
    // to an emptied box makes it current, so the index is below 0 only when no count is open.
    cmbweiwan->clear();
    for (int r = 0; r < counts.recordCount(); ++r)
        cmbweiwan->addItem(CountCaption(counts, r), counts.value(r, 0));
}

void frmpandian::chooseScope()
{
    const int scope = cmbfanwei->currentIndex();
    cmbzhi->setEnabled(scope != 0);
    // Cleared on every change, so that a category picked earlier cannot be taken for a brand, and
    // so that the value is empty when everything is counted.
    cmbzhi->clear();
    if (scope != 0)
        FillParameterList(cmbzhi, ctx_.database(), scope == 1 ? ParameterList::Category : ParameterList::Brand);
}

void frmpandian::load(qint64 count)
{
    // Dropped before anything is read. If reading the lines or totals throws, no count is current
    // and entries are refused, instead of going to a count that the grid does not show.
    count_.reset();
    LoadGrid(*Grid1, [&] { return CountLines(ctx_.database(), count); });
    totals_ = TotalsOfCount(ctx_.database(), count);
    count_ = count;
    // findData() gives -1 for a count that is not in the open list, as happens when a booked one
    // is loaded to show its result; the bare number then stands in for the caption.
    const int index = cmbweiwan->findData(count);
    lblpandian->setText(QStringLiteral("当前盘点: ") + (index >= 0 ? cmbweiwan->itemText(index) : QString::number(count)));
    showTotals();
}

void frmpandian::startCount()
{
    const auto scope = CountScope(cmbfanwei->currentIndex());
    const QString value = TrimBlanks(cmbzhi->currentText());
    // Each condition states what must hold and bites only for its own scope. With the category
    // scope and an empty value the first is false, while the second holds because the scope is not
    // brand.
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{scope != CountScope::Category || !value.isEmpty(), QStringLiteral("请选择要盘点的类别!"), cmbzhi},
                       {scope != CountScope::Brand || !value.isEmpty(), QStringLiteral("请选择要盘点的品牌!"), cmbzhi}}))
        return;
    const std::optional<qint64> count
        = StartCount(ctx_.database(), scope, value, ctx_.session.operatorName, QDateTime::currentDateTime());
    // Without a value the method leaves before touching the screen, so a count that was current
    // before stays current.
    if (!count) {
        Notice(*ctx_.dialogs, this, QStringLiteral("没有要盘点的货品!"));
        return;
    }
    // Refilled before loading, so that load() finds the new count's caption.
    fillOpenCounts();
    load(*count);
    txtbianhao->setFocus();
}

void frmpandian::continueCount()
{
    if (cmbweiwan->currentIndex() < 0) {
        Notice(*ctx_.dialogs, this, QStringLiteral("没有未完成的盘点。"));
        return;
    }
    load(cmbweiwan->currentData().toLongLong());
    txtbianhao->setFocus();
}

void frmpandian::abandonCount()
{
    // The order matters: countChosen() guards the *count_ in the question, which would be
    // undefined on an empty optional.
    if (!countChosen()
        || !Ask(*ctx_.dialogs, this, QStringLiteral("确定要作废盘点 %1 吗? 已录入的数量将被删除。").arg(*count_)))
        return;
    // False means the count had already ended some other way. The window lets go of it all the
    // same, since it can take no more entries.
    if (!AbandonCount(ctx_.database(), *count_))
        Notice(*ctx_.dialogs, this, QStringLiteral("该盘点已经记账或作废!"));
    count_.reset();
    fillOpenCounts();
    lblpandian->setText(QStringLiteral("尚未选择盘点"));
    // An empty result built from the present field names removes the rows but keeps the columns.
    LoadGrid(*Grid1, ResultSet(GridResult(*Grid1).fieldNames()));
    totals_ = {};
    showTotals();
}

// Every method that reads *count_ calls this first and stops on false; the notice has then already
// been shown.
bool frmpandian::countChosen()
{
    if (count_)
        return true;
    Notice(*ctx_.dialogs, this, QStringLiteral("请先开始一个新的盘点, 或继续一个未完成的盘点!"));
    return false;
}

void frmpandian::scan()
{
    const QString goodsNo = TrimBlanks(txtbianhao->text());
    // Without a current count nothing is stored, but the box is still focused and its text
    // selected, so the same goods can be scanned again once a count is chosen.
    if (countChosen())
        showEntry(ScanGoods(ctx_.database(), *count_, goodsNo), goodsNo);
    txtbianhao->setFocus();
    txtbianhao->selectAll(); // ready for the next scan
}

void frmpandian::enterQuantity()
{
    const QString goodsNo = TrimBlanks(txtbianhao->text());
    const QString quantity = TrimBlanks(txtshuliang->text());
    // Checked in order: a current count, a goods number, a numeric quantity, then its sign. A
    // quantity of 0 passes and records that none were found, which differs from leaving the goods
    // uncounted; "-2" is refused by the last check.
    if (!countChosen()
        || !PassesChecks(*ctx_.dialogs, this,
                         {{!goodsNo.isEmpty(), QStringLiteral("请输入货品编号!"), txtbianhao},
                          {IsNumberText(quantity), QStringLiteral("实盘数量必须是数字!"), txtshuliang},
                          {LeadingNumber(quantity) >= 0, QStringLiteral("实盘数量不能小于 0!"), txtshuliang}}))
        return;
    showEntry(SetCounted(ctx_.database(), *count_, goodsNo, LeadingNumber(quantity)), goodsNo);
    // Runs after a refused entry too, so a quantity typed for an unknown number is not carried
    // over to the next goods.
    txtshuliang->clear();
    txtbianhao->setFocus();
    txtbianhao->selectAll();
}

// Puts the outcome of a scan or typed entry on the screen. Every outcome but Entered shows its
// notice and returns, leaving grid and totals as they were.
void frmpandian::showEntry(const CountEntry& entry, const QString& goodsNo)
{
    switch (entry.outcome) {
    case EntryOutcome::Entered:
        break;
    case EntryOutcome::UnknownGoods:
        Notice(*ctx_.dialogs, this, QStringLiteral("查无此编号!"));
        return;
    case EntryOutcome::NotInCount:
        Notice(*ctx_.dialogs, this, QStringLiteral("货品 %1 不在本次盘点的范围之内!").arg(goodsNo));
        return;
    case EntryOutcome::CountClosed:
        Notice(*ctx_.dialogs, this, QStringLiteral("该盘点已经记账或作废, 不能再录入!"));
        return;
    }
    // The returned line has the grid's column layout with its key in column 0, so it can replace
    // the row as it is. If no row carries the key, the grid is left alone and only the totals
    // change.
    if (const int row = rowOfKey(*Grid1, entry.line.value(0, 0).toLongLong()); row > 0) {
        Grid1->replaceRow(row, entry.line);
        Grid1->setCurrentRow(row);
    }
    // Works from the line's state before and after the entry, so no query over the whole count is
    // needed for each scan.
    totals_.replace(entry.before, entry.after);
    showTotals();
}

// The labels do not follow totals_ by themselves; whatever changes it has to call this afterwards.
void frmpandian::showTotals()
{
    lblhuopin->setText(QString::number(totals_.lines));
    lblyipan->setText(QString::number(totals_.counted));
    lblpanying->setText(MoneyText(totals_.gained));
    lblpankui->setText(MoneyText(totals_.lost));
}

QString frmpandian::bookingQuestion(qint64 count)
{
    // Asks for 21 numbers in order to show 20. If 21 come back, the first 20 are listed and " 等"
    // is added; exactly 20 are listed without it.
    const QStringList moved = MovedGoods(ctx_.database(), count, chkweipan->isChecked(), mostNamed + 1);
    QString question;
    if (!moved.isEmpty())
        question = QStringLiteral("以下货品在盘点开始后有销售或进货, 差异将按记账时的库存计算:\n%1\n\n")
                       .arg(moved.mid(0, mostNamed).join(QStringLiteral(", "))
                            + (moved.size() > mostNamed ? QStringLiteral(" 等") : QString()));
    // Left out when the box is ticked, because uncounted goods are then booked as 0 and do not
    // keep their stock. With 50 lines and 47 counted it names 3.
    if (!chkweipan->isChecked() && totals_.counted < totals_.lines)
        question += QStringLiteral("还有 %1 种货品未盘点, 它们的库存保持不变。\n").arg(totals_.lines - totals_.counted);
    return question + QStringLiteral("确定要为盘点 %1 记账吗? 记账后不能再修改。").arg(count);
}

void frmpandian::book()
{
    if (!countChosen())
        return;
    // Copied because reportBooking() empties count_ while the number is still needed for its
    // messages and for reloading.
    const qint64 count = *count_;
    // With nothing counted and the box unticked there would be no difference to book. Ticked,
    // booking may go ahead, since every line then counts as 0.
    if (totals_.counted == 0 && !chkweipan->isChecked()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("还没有盘点任何货品!"));
        txtbianhao->setFocus();
        return;
    }
    if (!Ask(*ctx_.dialogs, this, bookingQuestion(count)))
        return;
    // Built after the question is answered, so the booking time is that of the confirmation, not
    // of the moment the question appeared.
    const BookingRequest request{ctx_.session.operatorName, TrimBlanks(txtyuanyin->text()), chkweipan->isChecked(),
                                 QDateTime::currentDateTime()};
    reportBooking(count, BookCount(ctx_.database(), count, request));
}

// Whatever the outcome, the count is finished for this window: after the message each case reaches
// the same closing steps.
void frmpandian::reportBooking(qint64 count, const CountBooking& booking)
{
    switch (booking.outcome) {
    case CountBooking::Outcome::AlreadyBooked:
        Notice(*ctx_.dialogs, this, QStringLiteral("盘点 %1 已经记账, 不能重复记账!").arg(count));
        break;
    case CountBooking::Outcome::Abandoned:
        Notice(*ctx_.dialogs, this, QStringLiteral("盘点 %1 已经作废, 不能记账!").arg(count));
        break;
    case CountBooking::Outcome::Gone:
        Notice(*ctx_.dialogs, this, QStringLiteral("找不到盘点 %1!").arg(count));
        break;
    case CountBooking::Outcome::Booked: {
        // The first arg() fills %1 and the pair fills %2 and %3 in one pass. With 3 adjusted, 12.5
        // gained and 4 lost, the text reads 3, 12.50 and 4.00.
        QString text = QStringLiteral("盘点记账成功! 调整了 %1 种货品的库存, 盘盈 %2 元, 盘亏 %3 元。")
                           .arg(booking.adjusted)
                           .arg(MoneyText(booking.gained), MoneyText(booking.lost));
        // movedGoods may hold fewer numbers than moved states, so both go to listed(), which adds
        // the full number when the names fall short.
        if (booking.moved > 0)
            text += QStringLiteral("\n盘点期间有销售或进货的货品: %1").arg(listed(booking.movedGoods, booking.moved));
        if (!booking.goneGoods.isEmpty())
            text += QStringLiteral("\n已从货品资料中删除、没有记账的货品: %1").arg(booking.goneGoods.join(QStringLiteral(", ")));
        Notice(*ctx_.dialogs, this, text);
        break;
    }
    }
    // Read again first, so that a count which is no longer open drops out of the list.
    fillOpenCounts();
    load(count); // the lines as booked, against the stock now
    // Has to follow load(), which makes the count current again. Afterwards its lines stay
    // visible, but scanning, typing and booking are refused; the label set next replaces the one
    // from load().
    count_.reset();
    lblpandian->setText(QStringLiteral("盘点 %1 已结束。").arg(count));
}

// The window lives on the stack and is destroyed when exec() returns, so only what the database
// holds carries over to the next opening.
void OpenStocktaking(AppContext& ctx, QWidget* parent)
{
    frmpandian window(ctx, parent);
    window.exec();
}
