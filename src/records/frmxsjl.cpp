/*
 * Shows sales in a grid with their count and profit total, and lets the user search, delete,
 * export and open one sale in full. Each listing goes through fill(), which loads the grid, keeps
 * the query in current_ and sums the totals on its way out. The export runs current_ again instead
 * of copying the grid, so a new way of listing must go through fill() too. Deletion does not, and
 * updates the totals itself.
 */
#include "frmxsjl.h"

#include "AppContext.h"
#include "DatePicker.h"
#include "HtmlExport.h"
#include "NumberFormat.h"
#include "RecordWidgets.h"
#include "ResultGrid.h"
#include "Widgets.h"
#include "frmlookxs.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

QLabel* figure(QWidget* parent, const QString& name)
{
    QLabel* label = NamedLabel(parent, name, QStringLiteral("0"));
    label->setMinimumWidth(90);
    return label;
}

} // namespace

frmxsjl::frmxsjl(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmxsjl"), QStringLiteral("销售记录"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("显示结果"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(860, 330);
    (new QVBoxLayout(Frame1))->addWidget(Grid1);

    lblrecord = figure(this, QStringLiteral("lblrecord"));
    lbllirun = figure(this, QStringLiteral("lbllirun"));
    auto* totals = new QHBoxLayout;
    totals->addWidget(NamedLabel(this, QStringLiteral("Label2"), QStringLiteral("当前表内显示记录总数:")));
    totals->addWidget(lblrecord);
    totals->addSpacing(30);
    totals->addWidget(NamedLabel(this, QStringLiteral("Label3"), QStringLiteral("当前表内显示记录利润总额:")));
    totals->addWidget(lbllirun);
    totals->addWidget(NamedLabel(this, QStringLiteral("Label4"), QStringLiteral("元")));
    totals->addStretch();

    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("查询销售记录"));
    // dtp and dtp1 bound the range search of cmdsou2; dt alone gives the day for both cmdsou and
    // cmdrefresh.
    dtp = DatePicker(Frame2, QStringLiteral("dtp"));
    dtp1 = DatePicker(Frame2, QStringLiteral("dtp1"));
    cmdsou2 = SearchButton(Frame2, QStringLiteral("cmdsou2"));
    dt = DatePicker(Frame2, QStringLiteral("dt"));
    cmdsou = SearchButton(Frame2, QStringLiteral("cmdsou"));
    cmdquan = NamedButton(Frame2, QStringLiteral("cmdquan"), QStringLiteral("显示全部(&A)"));
    auto* search = new QHBoxLayout(Frame2);
    search->addWidget(NamedLabel(Frame2, QStringLiteral("Label5"), QStringLiteral("从")));
    search->addWidget(dtp);
    search->addWidget(NamedLabel(Frame2, QStringLiteral("Label6"), QStringLiteral("到")));
    search->addWidget(dtp1);
    search->addWidget(cmdsou2);
    search->addSpacing(30);
    search->addWidget(dt);
    search->addWidget(cmdsou);
    search->addSpacing(30);
    search->addWidget(cmdquan);
    search->addStretch();

    cmdDel = NamedButton(this, QStringLiteral("cmdDel"), QStringLiteral("删除(&D)"));
    cmdrefresh = NamedButton(this, QStringLiteral("cmdrefresh"), QStringLiteral("刷新记录(&R)"));
    cmddaochu = NamedButton(this, QStringLiteral("cmddaochu"), QStringLiteral("导出数据(&P)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {cmdDel, cmdrefresh, cmddaochu, cmdClose})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("销售记录"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addWidget(Frame1);
    window->addLayout(totals);
    window->addWidget(Frame2);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    // The right is read once, while the window is being built.
    cmdDel->setEnabled(ctx.session.isAdmin);
    onClick(cmdsou, [this] { searchDay(); });
    onClick(cmdsou2, [this] { searchRange(); });
    onClick(cmdquan, [this] { showAll(); });
    onClick(cmdrefresh, [this] { refresh(); });
    onClick(cmdDel, [this] { deleteRecord(); });
    onClick(cmddaochu, [this] { exportList(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    // A row click does not come through onClick, so it is wrapped in guard here.
    connect(Grid1, &ResultGrid::rowClicked, this, [this] { guard([this] { showDetail(); }); });
}

void frmxsjl::firstShow()
{
    // Lists the same sales as showAll(), but ordered by XID instead of xNo.
    fill(SalesQuery::opening());
}

void frmxsjl::fill(const SalesQuery& query)
{
    // The totals follow what the grid shows, also after a failed read.
    const auto totals = qScopeGuard([this] { showTotals(); });
    LoadGrid(*Grid1, [&] { return RunSalesQuery(ctx_.database(), query); });
    // Comes after the load on purpose: if LoadGrid throws, current_ keeps the former query for the
    // export. The scope guard runs last in either case.
    current_ = query;
}

// Sums the rows the grid holds and asks the database nothing, so it must run after the grid has
// changed.
void frmxsjl::showTotals()
{
    const SalesTotals totals = TotalsOf(GridResult(*Grid1));
    lblrecord->setText(QString::number(totals.records));
    lbllirun->setText(NumberText(totals.profit));
}

void frmxsjl::searchDay()
{
    fill(SalesQuery::day(dt->date()));
}

void frmxsjl::searchRange()
{
    // The SQL between takes in both days, so equal dates list that one day. With dtp later than
    // dtp1 no sale matches, and an empty result totals 0 records and 0 profit.
    fill(SalesQuery::range(dtp->date(), dtp1->date()));
}

void frmxsjl::showAll()
{
    fill(SalesQuery::all());
}

void frmxsjl::refresh()
{
    // Goes by the day in dt, whatever list was on show, like searchDay() but ordered by XID
    // instead of xNo.
    fill(SalesQuery::refresh(dt->date()));
}

void frmxsjl::deleteRecord()
{
    // Runs no query of its own: on a true result the totals are summed again from the grid, and
    // current_ stays as it was.
    if (DeleteCurrentRecord(*ctx_.dialogs, this, *Grid1, [this](qint64 xid) { DeleteSale(ctx_.database(), xid); }))
        showTotals();
}

void frmxsjl::exportList()
{
    // Reads the database anew, so sales booked since the grid was filled can be in the export
    // though the grid lacks them.
    ExportResultToHtml(ctx_, this, QueryRows(ctx_.database(), current_.sql(), current_.params()));
}

void frmxsjl::showDetail()
{
    // The view gets the row's field values, not its number, so it can fill its boxes without a
    // query.
    frmlookxs view(ctx_, CurrentRecord(*Grid1), this);
    view.exec();
}

void OpenSalesRecords(AppContext& ctx, QWidget* parent)
{
    frmxsjl window(ctx, parent);
    window.exec();
}
