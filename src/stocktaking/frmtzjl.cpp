/*
 * Shows stock adjustment records in a grid, one query at a time. Each search turns its input into
 * an AdjustmentQuery and hands it to fill(), which loads the grid, remembers the query in current_
 * and has the totals worked out from the rows on show. Export runs the remembered query again
 * instead of reading the grid or the search boxes, so it follows the last search that loaded, even
 * if the boxes have been changed since.
 */
#include "frmtzjl.h"

#include "AppContext.h"
#include "DatePicker.h"
#include "HtmlExport.h"
#include "RecordWidgets.h"
#include "ResultGrid.h"
#include "Text.h"
#include "Widgets.h"
#include "frmpandian.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

frmtzjl::frmtzjl(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmtzjl"), QStringLiteral("库存调整记录"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("显示结果"));
    Grid1 = new ResultGrid(Frame1);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(960, 330);
    (new QVBoxLayout(Frame1))->addWidget(Grid1);

    lblrecord = NamedLabel(this, QStringLiteral("lblrecord"), QStringLiteral("0"));
    // Uses the stocktaking window's formatter, so amounts look the same in both windows.
    lblpanying = NamedLabel(this, QStringLiteral("lblpanying"), MoneyText(0));
    lblpankui = NamedLabel(this, QStringLiteral("lblpankui"), MoneyText(0));
    auto* totals = new QHBoxLayout;
    totals->addWidget(NamedLabel(this, QStringLiteral("Label2"), QStringLiteral("当前表内显示记录总数:")));
    totals->addWidget(lblrecord);
    totals->addSpacing(30);
    totals->addWidget(NamedLabel(this, QStringLiteral("Label3"), QStringLiteral("盘盈金额:")));
    totals->addWidget(lblpanying);
    totals->addSpacing(30);
    totals->addWidget(NamedLabel(this, QStringLiteral("Label4"), QStringLiteral("盘亏金额:")));
    totals->addWidget(lblpankui);
    totals->addWidget(NamedLabel(this, QStringLiteral("Label5"), QStringLiteral("元")));
    totals->addStretch();

    cmddaochu = NamedButton(this, QStringLiteral("cmddaochu"), QStringLiteral("导出数据(&P)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmddaochu);
    buttons->addWidget(cmdClose);
    buttons->addStretch();

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("库存调整记录"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addWidget(Frame1);
    window->addLayout(totals);
    window->addWidget(searchFrame());
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    // These buttons and boxes are created in searchFrame(), which the layout code above has
    // called; connecting any earlier would use pointers that are not yet set.
    onClick(cmdsou, [this] { searchDay(); });
    onClick(cmdsou2, [this] { searchRange(); });
    onClick(cmdhuopin, [this] { searchGoods(); });
    onEnterIfFilled(txtbianhao, [this] { searchGoods(); });
    onClick(cmdpandian, [this] { searchCount(); });
    onClick(cmdquan, [this] { showAll(); });
    onClick(cmddaochu, [this] { exportList(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// Builds the search controls and sets their member pointers; the constructor relies on that when
// it connects them. The date range and the single day share the first row, goods number and count
// the second.
QWidget* frmtzjl::searchFrame()
{
    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("查询调整记录"));
    dtp = DatePicker(Frame2, QStringLiteral("dtp"));
    dtp1 = DatePicker(Frame2, QStringLiteral("dtp1"));
    cmdsou2 = SearchButton(Frame2, QStringLiteral("cmdsou2"));
    dt = DatePicker(Frame2, QStringLiteral("dt"));
    cmdsou = SearchButton(Frame2, QStringLiteral("cmdsou"));
    txtbianhao = NamedTextBox(Frame2, QStringLiteral("txtbianhao"));
    cmdhuopin = SearchButton(Frame2, QStringLiteral("cmdhuopin"));
    cmbpandian = new QComboBox(Frame2);
    cmbpandian->setObjectName(QStringLiteral("cmbpandian"));
    cmbpandian->setMinimumWidth(220);
    cmdpandian = SearchButton(Frame2, QStringLiteral("cmdpandian"));
    cmdquan = NamedButton(Frame2, QStringLiteral("cmdquan"), QStringLiteral("显示全部(&A)"));

    auto* grid = new QGridLayout(Frame2);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label6"), QStringLiteral("从")), 0, 0);
    grid->addWidget(dtp, 0, 1);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label7"), QStringLiteral("到")), 0, 2);
    grid->addWidget(dtp1, 0, 3);
    grid->addWidget(cmdsou2, 0, 4);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label8"), QStringLiteral("某一天:")), 0, 5);
    grid->addWidget(dt, 0, 6);
    grid->addWidget(cmdsou, 0, 7);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label9"), QStringLiteral("货品编号:")), 1, 0);
    // Spans the three columns that the range takes above, so that both search buttons line up in
    // column 4.
    grid->addWidget(txtbianhao, 1, 1, 1, 3);
    grid->addWidget(cmdhuopin, 1, 4);
    grid->addWidget(NamedLabel(Frame2, QStringLiteral("Label10"), QStringLiteral("盘点:")), 1, 5);
    grid->addWidget(cmbpandian, 1, 6);
    grid->addWidget(cmdpandian, 1, 7);
    grid->addWidget(cmdquan, 1, 8);
    // The empty last column takes up spare width and keeps the controls together on the left.
    grid->setColumnStretch(9, 1);
    return Frame2;
}

void frmtzjl::firstShow()
{
    // Read once per window, so the choice holds the counts that were booked when it opened.
    const ResultSet counts = BookedCounts(ctx_.database());
    // The three texts are filled in by a single arg() call, so a percent sign followed by a digit
    // inside the scope text is not taken for a placeholder. The key from column 0 goes along as
    // item data, which searchCount() reads back.
    for (int r = 0; r < counts.recordCount(); ++r)
        cmbpandian->addItem(QStringLiteral("盘点 %1 (%2, %3)")
                                .arg(counts.text(r, QStringLiteral("PID")),
                                     counts.value(r, QStringLiteral("pJzRiqi")).toDate().toString(Qt::ISODate),
                                     counts.text(r, QStringLiteral("pFanwei"))),
                            counts.value(r, 0));
    // Starts with the full list, which also gives current_ a query that export can run.
    fill(AdjustmentQuery::all());
}

// The one way into the grid. Searches must come through here, or the list, its totals and the
// exported query drift apart.
void frmtzjl::fill(const AdjustmentQuery& query)
{
    // The guard runs on every way out, an exception included. If loading fails, the labels are
    // still worked out from whatever the grid holds at that point.
    const auto totals = qScopeGuard([this] { showTotals(); });
    LoadGrid(*Grid1, [&] { return RunAdjustmentQuery(ctx_.database(), query); });
    // Set only once the load has succeeded; after a failed search export still uses the query
    // before it.
    current_ = query;
}

void frmtzjl::showTotals()
{
    // Summed from the rows in the grid, not by a second query, so the figures cannot differ from
    // the list beside them.
    const AdjustmentTotals totals = TotalsOfAdjustments(GridResult(*Grid1));
    lblrecord->setText(QString::number(totals.records));
    lblpanying->setText(MoneyText(totals.gained));
    lblpankui->setText(MoneyText(totals.lost));
}

void frmtzjl::searchDay()
{
    fill(AdjustmentQuery::day(dt->date()));
}

void frmtzjl::searchRange()
{
    // dtp is the picker after "从" and gives the start; dtp1 after "到" gives the end. The separate
    // picker dt serves the single-day search alone.
    fill(AdjustmentQuery::range(dtp->date(), dtp1->date()));
}

void frmtzjl::searchGoods()
{
    const QString goodsNo = TrimBlanks(txtbianhao->text());
    // The button can be pressed with the box blank or holding only spaces, so the test is on the
    // trimmed text. Leaving here keeps the former list and its query.
    if (goodsNo.isEmpty()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请输入货品编号!"));
        txtbianhao->setFocus();
        return;
    }
    fill(AdjustmentQuery::goods(goodsNo));
}

void frmtzjl::searchCount()
{
    // The first item added becomes current by itself, so a negative index means that no booked
    // count was found when the window opened.
    if (cmbpandian->currentIndex() < 0) {
        Notice(*ctx_.dialogs, this, QStringLiteral("还没有记账的盘点。"));
        return;
    }
    fill(AdjustmentQuery::ofCount(cmbpandian->currentData().toLongLong()));
}

void frmtzjl::showAll()
{
    fill(AdjustmentQuery::all());
}

void frmtzjl::exportList()
{
    // Reads the database afresh, so records added since the list was loaded and matching the query
    // are exported although the grid does not show them.
    ExportResultToHtml(ctx_, this, QueryRows(ctx_.database(), current_.sql(), current_.params()));
}

void OpenAdjustmentRecords(AppContext& ctx, QWidget* parent)
{
    frmtzjl window(ctx, parent);
    window.exec();
}
