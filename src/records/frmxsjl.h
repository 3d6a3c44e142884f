#pragma once

#include "SalesRecords.h"
#include "ShopDialog.h"

class QDateEdit;
class QLabel;
class QPushButton;
class ResultGrid;
struct AppContext;

// The sales records: every booked sale, narrowed to a day or a range of days, with the
// count and the profit total of what is listed; administrators delete single records.
class frmxsjl : public ShopDialog {
    Q_OBJECT
public:
    explicit frmxsjl(AppContext& ctx, QWidget* parent = nullptr);

    void searchDay();
    void searchRange();
    void showAll();
    void refresh();
    void deleteRecord();
    void exportList();
    void showDetail();

    const SalesQuery& currentQuery() const { return current_; }

protected:
    void firstShow() override;

private:
    void fill(const SalesQuery& query);
    void showTotals();

    ResultGrid* Grid1;
    QLabel* lblrecord;
    QLabel* lbllirun;
    QDateEdit* dtp;
    QDateEdit* dtp1;
    QPushButton* cmdsou2;
    QDateEdit* dt;
    QPushButton* cmdsou;
    QPushButton* cmdquan;
    QPushButton* cmdDel;
    QPushButton* cmdrefresh;
    QPushButton* cmddaochu;
    QPushButton* cmdClose;

    SalesQuery current_;
};

// Opens a fresh sales records window modally.
void OpenSalesRecords(AppContext& ctx, QWidget* parent);
