/*
 * Turns gathered sales, goods and stock figures into Qt charts, and supplies the fonts and date
 * texts that go with them. Each builder starts from a bare titled chart and returns it bare when
 * there is nothing to show; otherwise it collects tooltip texts and the lowest and highest figure
 * in one pass, fills the series, then adds and attaches the axes. A bar's or point's index ties
 * its value, axis label and tooltip together, so all of them must be appended in the same order.
 * The tips travel as a property on the set or line until ShowTipsOver, called on a finished chart,
 * connects them to a view.
 */
#include "StatisticsCharts.h"

#include "NumberFormat.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QCursor>
#include <QHorizontalBarSeries>
#include <QLineSeries>
#include <QToolTip>
#include <QValueAxis>
#include <algorithm>

namespace {

// More labels than this on the period axis no longer fit; then it names months or years.
constexpr int MaxPeriodLabels = 40;

const QColor RevenueColour(0x3b, 0x7d, 0xd8);
const QColor ProfitColour(0xe0, 0x6c, 0x1f);

QString yuan(double value)
{
    return NumberText(value) + QStringLiteral(" 元");
}

QChart* newChart(const QString& title)
{
    // The chart has no parent, so whoever receives it must hand it to a view or scene or delete
    // it.
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(ChartFont(12, true));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setFont(ChartFont(9));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    return chart;
}

void styleAxis(QAbstractAxis* axis, const QString& title)
{
    axis->setTitleText(title);
    axis->setTitleFont(ChartFont(9));
    axis->setLabelsFont(ChartFont(8));
    // Without this Qt may shorten a label that lacks room to an ellipsis, which would hide part of
    // a date or goods name.
    axis->setTruncateLabels(false);
}

// A value axis from zero (or the lowest figure below it) to the highest figure.
QValueAxis* amountAxis(double low, double high, const QString& title)
{
    auto* axis = new QValueAxis;
    // Zero is kept inside the range so that bars start from a visible base line. Figures from 20
    // to 80 give 0 to 80, and figures from -30 to -5 give -30 to 0.
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    // Only possible when both ends are zero; the range then becomes 0 to 1, since an empty range
    // could not be drawn.
    if (high <= low)
        high = low + 1;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
    // Chosen after applyNiceNumbers, which may have widened the range. A short span can have ticks
    // such as 0.5 and 1, which "%.0f" would round to repeated or wrong numbers; from a span of 10
    // whole numbers are used.
    axis->setLabelFormat(axis->max() - axis->min() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%g"));
    styleAxis(axis, title);
    return axis;
}

// The set comes back without values. The caller appends them in the order of tips, because a
// hovered bar is looked up by its index.
QBarSet* barSet(const QString& name, const QColor& colour, const QStringList& tips)
{
    auto* set = new QBarSet(name);
    set->setColor(colour);
    set->setBorderColor(colour.darker(120));
    set->setLabelFont(ChartFont(8));
    // Stored on the set itself, so the chart can be passed around without a separate list;
    // ShowTipsOver reads it back under the same name.
    set->setProperty("tips", tips);
    return set;
}

// Labels of the period axis: each period while they fit, else the months, else the years.
// Each label ends half a bar after its last period.
std::vector<std::pair<QString, double>> periodLabels(const SalesStatistics& s)
{
    const auto& periods = s.periods;
    std::vector<std::pair<QString, double>> labels;
    // Extends the last label while the text stays the same and starts a new one when it changes,
    // so the periods must be in date order. For daily periods from 1 January, indexes 0 to 30
    // share one label ending at 30.5, and February begins there.
    const auto groupBy = [&](const QString& format) {
        for (size_t i = 0; i < periods.size(); ++i) {
            const QString text = periods[i].period.toString(format);
            if (labels.empty() || labels.back().first != text)
                labels.emplace_back(text, 0);
            labels.back().second = double(i) + 0.5;
        }
    };
    if (periods.size() <= MaxPeriodLabels) {
        for (size_t i = 0; i < periods.size(); ++i)
            labels.emplace_back(PeriodText(periods[i].period, s.grouping), double(i) + 0.5);
        return labels;
    }
    // A range of 60 days comes out as two or three month labels. Monthly periods skip this step,
    // since their months are already known to be too many, and labels stays empty for the test
    // below.
    if (s.grouping == Grouping::Day)
        groupBy(QStringLiteral("yyyy年M月"));
    // Empty means monthly periods; too many means a daily range of more than 40 months. Both fall
    // back to years, and the month labels are cleared first because groupBy appends to what is
    // there.
    if (labels.empty() || labels.size() > MaxPeriodLabels) {
        labels.clear();
        groupBy(QStringLiteral("yyyy年"));
    }
    return labels;
}

QCategoryAxis* periodAxis(const SalesStatistics& s)
{
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    // Bar i is centred on the value i, so the first category must start half a bar before 0. With
    // three periods the axis runs from -0.5 to 2.5.
    axis->setStartValue(-0.5);
    for (const auto& [text, end] : periodLabels(s))
        axis->append(text, end);
    axis->setRange(-0.5, double(s.periods.size()) - 0.5);
    axis->setGridLineVisible(false);
    // Beyond a dozen labels the texts would run into each other side by side, so they are turned
    // upright.
    if (axis->count() > 12)
        axis->setLabelsAngle(-90);
    styleAxis(axis, s.grouping == Grouping::Month ? QStringLiteral("月份") : QStringLiteral("日期"));
    return axis;
}

QString periodTip(const PeriodFigures& p, Grouping grouping)
{
    // The short day text on the axis leaves out the year, so the tip gives the day in full; the
    // month text already contains the year.
    const QString when = grouping == Grouping::Month ? PeriodText(p.period, grouping) : DayText(p.period);
    // The texts go into one arg call, which replaces all the markers in a single pass, so a
    // percent sign inside an inserted text is not taken for a marker.
    return QStringLiteral("%1\n营业额: %2\n利润: %3\n销售笔数: %4  件数: %5")
        .arg(when, yuan(p.figures.revenue), yuan(p.figures.profit), QString::number(p.figures.sales),
             NumberText(p.figures.pieces));
}

QString goodsText(const GoodsFigures& g)
{
    // The number in front also keeps goods of the same name apart on the axis, where
    // QBarCategoryAxis ignores a repeated category.
    return g.name.isEmpty() ? g.no : g.no + u' ' + g.name;
}

void showTip(const QStringList& tips, int index, bool over, QWidget* view)
{
    // The range check covers a chart whose tips are missing or fewer than its bars; the tooltip is
    // then hidden, as when the pointer leaves.
    if (over && index >= 0 && index < tips.size())
        QToolTip::showText(QCursor::pos(), tips[index], view);
    else
        QToolTip::hideText();
}

} // namespace

QFont ChartFont(double points, bool bold)
{
    QFont font = QApplication::font();
    // Qt tries the families in this order and falls back to the next for characters a face lacks,
    // so the application's own family comes last.
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("AR PL UMing CN"), font.family()});
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString PeriodText(QDate period, Grouping grouping)
{
    return period.toString(grouping == Grouping::Month ? QStringLiteral("yyyy年M月") : QStringLiteral("M月d日"));
}

QString DayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy年M月d日"));
}

QString CategoryText(const QString& category)
{
    return category.isEmpty() ? QStringLiteral("未分类") : category;
}

QChart* SalesChart(const SalesStatistics& s)
{
    QChart* chart = newChart(QStringLiteral("营业额与利润"));
    // Returns the chart with its title but without series or axes, so callers can still show or
    // print it.
    if (s.total.sales == 0)
        return chart;
    QStringList tips;
    double low = 0, high = 0;
    for (const PeriodFigures& p : s.periods) {
        tips << periodTip(p, s.grouping);
        // Both figures share one axis, so the range must cover both; a loss pulls low below zero.
        low = std::min({low, p.figures.revenue, p.figures.profit});
        high = std::max({high, p.figures.revenue, p.figures.profit});
    }
    QBarSet* revenue = barSet(QStringLiteral("营业额"), RevenueColour, tips);
    auto* profit = new QLineSeries;
    profit->setName(QStringLiteral("利润"));
    profit->setColor(ProfitColour);
    // Markers on a long line would merge into a thick band, so they are shown for up to 100
    // periods.
    profit->setPointsVisible(s.periods.size() <= 100);
    profit->setProperty("tips", tips);
    for (size_t i = 0; i < s.periods.size(); ++i) {
        revenue->append(s.periods[i].figures.revenue);
        // The x value is the period's index, which puts the point over the middle of its bar and
        // lets ShowTipsOver turn x back into an index.
        profit->append(double(i), s.periods[i].figures.profit);
    }
    auto* bars = new QBarSeries;
    bars->append(revenue);
    bars->setBarWidth(0.8);
    // The bars go in before the line so that the line is drawn over them.
    chart->addSeries(bars);
    chart->addSeries(profit);
    QCategoryAxis* x = periodAxis(s);
    QValueAxis* y = amountAxis(low, high, QStringLiteral("金额(元)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // An axis can be attached only once both it and the series belong to the chart. Sharing the
    // same two axes keeps bars and line on one scale.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    return chart;
}

QChart* GoodsChart(const std::vector<GoodsFigures>& goods, bool byProfit)
{
    QChart* chart = newChart(byProfit ? QStringLiteral("利润最高的货品") : QStringLiteral("销量最高的货品"));
    chart->legend()->hide();
    if (goods.empty())
        return chart;
    QStringList names, tips;
    double low = 0, high = 0;
    // Horizontal bars run from the bottom up: the best goes in last.
    for (auto g = goods.rbegin(); g != goods.rend(); ++g) {
        names << goodsText(*g);
        tips << QStringLiteral("%1\n利润: %2\n销售数量: %3").arg(goodsText(*g), yuan(g->profit), NumberText(g->pieces));
        const double v = byProfit ? g->profit : g->pieces;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    QBarSet* set = barSet(byProfit ? QStringLiteral("利润") : QStringLiteral("销售数量"),
                          byProfit ? ProfitColour : RevenueColour, tips);
    // Runs backwards like the loop above, so that value, name and tip of one goods share an index.
    for (auto g = goods.rbegin(); g != goods.rend(); ++g)
        set->append(byProfit ? g->profit : g->pieces);
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(names);
    styleAxis(y, QStringLiteral("货品"));
    QValueAxis* x = amountAxis(low, high, byProfit ? QStringLiteral("利润(元)") : QStringLiteral("销售数量"));
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(y);
    series->attachAxis(x);
    return chart;
}

QChart* StockChart(const std::vector<CategoryStock>& stock)
{
    QChart* chart = newChart(QStringLiteral("库存金额(按类别)"));
    chart->legend()->hide();
    if (stock.empty())
        return chart;
    QStringList names, tips;
    double low = 0, high = 0;
    for (const CategoryStock& c : stock) {
        names << CategoryText(c.category);
        tips << QStringLiteral("%1\n库存金额: %2").arg(CategoryText(c.category), yuan(c.value));
        low = std::min(low, c.value);
        high = std::max(high, c.value);
    }
    QBarSet* set = barSet(QStringLiteral("库存金额"), RevenueColour, tips);
    for (const CategoryStock& c : stock)
        set->append(c.value);
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    set->setLabelColor(Qt::black); // after the chart's theme, whose labels are white

    auto* x = new QBarCategoryAxis;
    x->append(names);
    styleAxis(x, QStringLiteral("货品类别"));
    // A tenth is added to leave room for the labels above the bars: a highest value of 1000 asks
    // for an axis up to 1100 before rounding.
    QValueAxis* y = amountAxis(low, high * 1.1, QStringLiteral("金额(元)"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return chart;
}

void ShowTipsOver(QChart* chart, QWidget* view)
{
    for (QAbstractSeries* series : chart->series()) {
        // The abstract base matches both the upright and the horizontal bar series, so one branch
        // serves every bar chart here.
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets()) {
                const QStringList tips = set->property("tips").toStringList();
                // The view is the context object, so the connection ends with either the set or
                // the view, and the lambda never uses a deleted view. It holds its own copy of the
                // tips.
                QObject::connect(set, &QBarSet::hovered, view,
                                 [tips, view](bool over, int index) { showTip(tips, index, over, view); });
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(series)) {
            const QStringList tips = line->property("tips").toStringList();
            QObject::connect(line, &QLineSeries::hovered, view, [tips, view](const QPointF& point, bool over) {
                // The pointer may be between two points, so the nearest period is taken: 2.4 shows
                // the tip of index 2 and 2.6 that of index 3.
                showTip(tips, qRound(point.x()), over, view);
            });
        }
    }
}
