#pragma once

#include "SalesStatistics.h"
#include "ShopDialog.h"

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

// Sales statistics: revenue and profit over a range of days by day or by month beside the
// range before it, the best goods, the stock by category and today's summary, as charts
// that can be saved as a picture or printed as a report.
class frmtongji : public ShopDialog {
    Q_OBJECT
public:
    explicit frmtongji(AppContext& ctx, QWidget* parent = nullptr);

    // Reads the figures of the range and grouping picked and shows them.
    void refresh();
    // Saves the chart on show as a PNG the operator names.
    void savePicture();
    // Prints the report, or writes it as a PDF, as the print dialog is answered.
    void printReport();

    const SalesStatistics& statistics() const { return stats_; }

protected:
    void firstShow() override;

private:
    QWidget* salesPage();
    QWidget* goodsPage();
    QWidget* stockPage();
    QWidget* todayPage();
    QChartView* chartView(QWidget* parent, const QString& name);
    void showChart(QChartView* view, QChart* chart);
    void showFigures();

    QDateEdit* dtp;
    QDateEdit* dtp1;
    QRadioButton* optri;
    QRadioButton* optyue;
    QTabWidget* tabs;
    QChartView* chtsales;
    QChartView* chtprofit;
    QChartView* chtquantity;
    QChartView* chtstock;
    QLabel* lblnote;
    QLabel* lblrange[2];      // this range, the one before
    QLabel* lblfigures[2][4]; // sales, pieces, revenue, profit of each
    QLabel* lbltoday[7];      // sales, pieces, revenue, profit; purchases, pieces, amount
    QLabel* lbltodaytitle;
    QPushButton* cmdpicture;
    QPushButton* cmdprint;
    QPushButton* cmdClose;
    QTimer* pending_; // a date being changed waits for the next change before it is read

    SalesStatistics stats_;
};

// Opens a fresh statistics window modally.
void OpenStatistics(AppContext& ctx, QWidget* parent);
