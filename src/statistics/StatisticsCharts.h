#pragma once

#include "SalesStatistics.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QChart;
class QWidget;

// The charts of the statistics window and of its printed report. Every bar set carries
// the exact figure of each bar as its tooltip (property "tips", a QStringList), and the
// profit line the same for each point. Axis texts are Chinese, in a CJK face.

// A face that holds Chinese on Debian (fonts-wqy-microhei, fonts-arphic-uming), then the
// system's own.
QFont ChartFont(double points, bool bold = false);

// How a period is named on the axis and in tooltips: "12月1日" or "2026年12月".
QString PeriodText(QDate period, Grouping grouping);
// A day in full: "2026年12月1日".
QString DayText(QDate day);
// The category a goods without one is shown under.
QString CategoryText(const QString& category);

// Revenue per period as bars, profit as a line over them. No series when the range holds no sales.
QChart* SalesChart(const SalesStatistics& s);
// The best goods as horizontal bars, the first at the top: by profit or by quantity.
QChart* GoodsChart(const std::vector<GoodsFigures>& goods, bool byProfit);
// The stock value by category.
QChart* StockChart(const std::vector<CategoryStock>& stock);

// While the pointer is over a bar or a point of chart, its tip shows as a tooltip over view.
void ShowTipsOver(QChart* chart, QWidget* view);
