/*
 * Runs the statistics window: the user picks a date range and daily or monthly grouping, and the
 * tabs show the matching charts and totals. Every change ends in refresh, which gathers the
 * figures into stats_ and redraws charts and labels from it. Date edits pass through a short timer
 * first, while the grouping and the Enter key refresh directly. Lists, printing and labels all
 * read stats_, so it must be current before output; saving a picture and printing therefore run a
 * waiting refresh first.
 */
#include "frmtongji.h"

#include "AppContext.h"
#include "DatePicker.h"
#include "ResultGrid.h"
#include "StatisticsCharts.h"
#include "StatisticsReport.h"
#include "Widgets.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

DateRange currentMonth()
{
    const QDate today = QDate::currentDate();
    // The last day comes from daysInMonth, so February ends on the 28th or 29th as the year
    // requires.
    return {QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth())};
}

QLabel* figure(QWidget* parent, const QString& name)
{
    QLabel* label = NamedLabel(parent, name, QStringLiteral("0"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(80);
    return label;
}

QString indexed(const char* name, int index)
{
    // Builds names in the style of a control array: "lblben" with 2 becomes "lblben(2)".
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace

frmtongji::frmtongji(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmtongji"), QStringLiteral("营业统计"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("统计条件"));
    const DateRange month = currentMonth();
    dtp = DatePicker(Frame1, QStringLiteral("dtp"));
    // The dates and the default grouping are set before any signal is connected, so building the
    // window starts no refresh.
    dtp->setDate(month.from);
    dtp1 = DatePicker(Frame1, QStringLiteral("dtp1"));
    dtp1->setDate(month.to);
    optri = new QRadioButton(QStringLiteral("按日"), Frame1);
    optri->setObjectName(QStringLiteral("optri"));
    optri->setChecked(true);
    optyue = new QRadioButton(QStringLiteral("按月"), Frame1);
    optyue->setObjectName(QStringLiteral("optyue"));
    auto* conditions = new QHBoxLayout(Frame1);
    conditions->addWidget(NamedLabel(Frame1, QStringLiteral("Label2"), QStringLiteral("从")));
    conditions->addWidget(dtp);
    conditions->addWidget(NamedLabel(Frame1, QStringLiteral("Label3"), QStringLiteral("到")));
    conditions->addWidget(dtp1);
    conditions->addSpacing(30);
    conditions->addWidget(optri);
    conditions->addWidget(optyue);
    conditions->addStretch();

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    // The page functions also create the chart views and labels, so they must run before the views
    // are used further down.
    tabs->addTab(salesPage(), QStringLiteral("营业额与利润"));
    tabs->addTab(goodsPage(), QStringLiteral("畅销货品"));
    tabs->addTab(stockPage(), QStringLiteral("库存金额"));
    tabs->addTab(todayPage(), QStringLiteral("今日小结"));

    lblnote = NamedLabel(this, QStringLiteral("lblnote"), {});
    lblnote->setStyleSheet(QStringLiteral("color: #a04000;"));
    cmdpicture = NamedButton(this, QStringLiteral("cmdpicture"), QStringLiteral("保存图片"));
    cmdprint = NamedButton(this, QStringLiteral("cmdprint"), QStringLiteral("打印报表"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblnote);
    buttons->addStretch();
    for (QPushButton* b : {cmdpicture, cmdprint, cmdClose})
        buttons->addWidget(b);

    auto* window = new QVBoxLayout(this);
    window->addWidget(NamedLabel(this, QStringLiteral("Label1"), QStringLiteral("营业统计"), QStringLiteral("隶书"), 21.75),
                      0, Qt::AlignCenter);
    window->addWidget(Frame1);
    window->addWidget(tabs);
    window->addLayout(buttons);
    // Ties the window to the size its layout asks for, so the user cannot resize it and it adapts
    // when its contents change.
    window->setSizeConstraint(QLayout::SetFixedSize);

    // Collects quick date changes into one refresh. Each change restarts the 400 ms, so stepping
    // through several days gathers the figures once, after the last step.
    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    pending_->setInterval(400);
    connect(pending_, &QTimer::timeout, this, [this] { guard([this] { refresh(); }); });
    for (QDateEdit* box : {dtp, dtp1}) {
        connect(box, &QDateEdit::dateChanged, pending_, qOverload<>(&QTimer::start));
        // Enter does not wait for the timer; refresh stops it, so the same change is not gathered
        // again.
        onEnter(box, [this] { refresh(); });
    }
    // The two radio buttons share a parent and exclude each other, so a switch either way toggles
    // this one. Connecting both would refresh twice.
    connect(optyue, &QRadioButton::toggled, this, [this] { guard([this] { refresh(); }); });
    // Every chart's figures go to a spreadsheet or the clipboard as a list does.
    OfferFigures(*chtsales, [this] { return PeriodList(stats_); });
    // The lambdas read stats_ when they are called, not now, so a list matches the figures of the
    // latest refresh.
    OfferFigures(*chtprofit, [this] { return GoodsList(stats_.topProfit); });
    OfferFigures(*chtquantity, [this] { return GoodsList(stats_.topQuantity); });
    OfferFigures(*chtstock, [this] { return StockList(stats_.stock); });
    onClick(cmdpicture, [this] { savePicture(); });
    onClick(cmdprint, [this] { printReport(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

QChartView* frmtongji::chartView(QWidget* parent, const QString& name)
{
    auto* view = new QChartView(parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(440, 420);
    return view;
}

QWidget* frmtongji::salesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pagesales"));
    chtsales = chartView(page, QStringLiteral("chtsales"));
    // Replaces the smaller minimum set by chartView, as this page holds one chart beside the
    // totals and not two side by side.
    chtsales->setMinimumSize(700, 440);

    QGroupBox* totals = NamedFrame(page, QStringLiteral("Frame2"), QStringLiteral("合计"));
    auto* grid = new QGridLayout(totals);
    const char* const captions[] = {"销售笔数:", "销售件数:", "营业额(元):", "利润(元):"};
    const char* const periods[] = {"本期", "上期"};
    for (int p = 0; p < 2; ++p) {
        // Each period fills six grid rows: caption, date range and four figures. The second starts
        // at row 6, with its range in row 7 and its figures in rows 8 to 11.
        const int top = p * 6;
        grid->addWidget(NamedLabel(totals, indexed("lblqi", p), QString::fromUtf8(periods[p]), {}, 11), top, 0, 1, 2);
        lblrange[p] = NamedLabel(totals, p == 0 ? QStringLiteral("lblbenqi") : QStringLiteral("lblshangqi"), {});
        grid->addWidget(lblrange[p], top + 1, 0, 1, 2);
        for (int f = 0; f < 4; ++f) {
            // The second index follows the order of FigureTexts, which showFigures relies on when
            // it fills these labels; the captions must keep the same order.
            lblfigures[p][f] = figure(totals, indexed(p == 0 ? "lblben" : "lblshang", f));
            AddLabelledBox(grid, top + 2 + f, 0, "", captions[f], lblfigures[p][f]);
        }
    }
    // Row 12 is the first one after both blocks; it takes the spare height so that the figures
    // stay together at the top.
    grid->setRowStretch(12, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(chtsales, 1);
    layout->addWidget(totals);
    return page;
}

QWidget* frmtongji::goodsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pagegoods"));
    chtprofit = chartView(page, QStringLiteral("chtprofit"));
    chtquantity = chartView(page, QStringLiteral("chtquantity"));
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(chtprofit);
    layout->addWidget(chtquantity);
    return page;
}

QWidget* frmtongji::stockPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pagestock"));
    chtstock = chartView(page, QStringLiteral("chtstock"));
    (new QVBoxLayout(page))->addWidget(chtstock);
    return page;
}

QWidget* frmtongji::todayPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pagetoday"));
    lbltodaytitle = NamedLabel(page, QStringLiteral("lbltodaytitle"), {}, {}, 14);
    auto* grid = new QGridLayout;
    const char* const captions[] = {"销售笔数:", "销售件数:", "营业额(元):", "利润(元):",
                                    "进货笔数:", "进货件数:", "进货金额(元):"};
    for (int i = 0; i < 7; ++i) {
        lbltoday[i] = figure(page, indexed("lbljinri", i));
        QFont font = lbltoday[i]->font();
        font.setPointSizeF(14);
        lbltoday[i]->setFont(font);
        // The four sales figures go into the first column and the three purchase figures into the
        // second: index 5 lands in row 1, column 1.
        AddLabelledBox(grid, i < 4 ? i : i - 4, i < 4 ? 0 : 1, "", captions[i], lbltoday[i]);
    }
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(16);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lbltodaytitle, 0, Qt::AlignHCenter);
    layout->addSpacing(20);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

void frmtongji::firstShow()
{
    refresh();
}

void frmtongji::showChart(QChartView* view, QChart* chart)
{
    // setChart releases the previous chart to the caller, so it is remembered here and deleted
    // once the view no longer shows it. The view owns the new one.
    QChart* old = view->chart();
    view->setChart(chart);
    // Must be repeated for each new chart, because the connections belong to its own sets and line
    // and go with them.
    ShowTipsOver(chart, view);
    delete old;
}

void frmtongji::refresh()
{
    // A refresh started by Enter, the grouping, saving or printing already covers the waiting date
    // change, so the timer must not start a second one.
    pending_->stop();
    // Years of a large shop take seconds to add up.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including an exception while gathering, which would
    // otherwise leave the wait cursor on.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const Grouping grouping = optyue->isChecked() ? Grouping::Month : Grouping::Day;
    // If gathering throws, stats_ is not assigned and the charts are not replaced, so the window
    // goes on showing the earlier figures.
    stats_ = GatherStatistics(ctx_.database(), {dtp->date(), dtp1->date()}, grouping, QDate::currentDate());
    showChart(chtsales, SalesChart(stats_));
    showChart(chtprofit, GoodsChart(stats_.topProfit, true));
    showChart(chtquantity, GoodsChart(stats_.topQuantity, false));
    showChart(chtstock, StockChart(stats_.stock));
    showFigures();
}

void frmtongji::showFigures()
{
    const SalesFigures* figures[] = {&stats_.total, &stats_.previous};
    const DateRange ranges[] = {stats_.range, stats_.previousRange};
    for (int p = 0; p < 2; ++p) {
        lblrange[p]->setText(RangeText(ranges[p]));
        // The texts come in the order of the labels: sales, pieces, revenue, profit.
        const QStringList texts = FigureTexts(*figures[p]);
        for (int f = 0; f < 4; ++f)
            lblfigures[p][f]->setText(texts[f]);
    }
    // Four sales texts followed by three purchase texts give the seven entries that the labels
    // from todayPage expect.
    const QStringList today = FigureTexts(stats_.todaySales) + FigureTexts(stats_.todayPurchases);
    for (int i = 0; i < 7; ++i)
        lbltoday[i]->setText(today[i]);
    lbltodaytitle->setText(QStringLiteral("今日小结(%1)").arg(DayText(stats_.today)));
    // Also clears the note when a new range does have sales.
    lblnote->setText(stats_.total.sales == 0 ? NoSalesNote : QString());
}

void frmtongji::savePicture()
{
    // An active timer means a date was changed less than 400 ms ago and the charts still show the
    // old range.
    if (pending_->isActive())
        refresh();
    const FileDialogSpec spec{QStringLiteral("保存图片"), QDir(ctx_.folder).filePath(QStringLiteral("营业统计.png")),
                              QStringLiteral("PNG 图片 (*.png)"), QStringLiteral("png")};
    const QString path = ctx_.dialogs->saveFileName(this, spec);
    if (path.isEmpty())
        return;
    // Grabs only the tab in front, as it appears on screen, so the picture's size is that of the
    // page. A failed write throws and skips the notice.
    WritePng(path, tabs->currentWidget()->grab().toImage());
    Notice(*ctx_.dialogs, this, QStringLiteral("图片已保存。"), NoticeTitle);
}

void frmtongji::printReport()
{
    if (pending_->isActive())
        refresh();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("营业统计报表"));
    // Presets a PDF in the program's folder before the dialog opens.
    printer.setOutputFileName(QDir(ctx_.folder).filePath(QStringLiteral("营业统计.pdf")));
    if (!ctx_.dialogs->print(this, printer))
        return;
    PrintReport(printer, stats_);
    // An empty name means the report went to a printer and not into a file, so there is nothing
    // saved to announce.
    if (!printer.outputFileName().isEmpty())
        Notice(*ctx_.dialogs, this, QStringLiteral("报表已保存。"), NoticeTitle);
}

void OpenStatistics(AppContext& ctx, QWidget* parent)
{
    // The window lives on the stack and exec returns when it is closed, so its figures and charts
    // are released here and each opening starts afresh.
    frmtongji window(ctx, parent);
    window.exec();
}
