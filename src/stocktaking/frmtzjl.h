#pragma once

#include "Adjustments.h"
#include "ShopDialog.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The adjustment records of booked counts, by day, range of days, goods or count, with
// the value gained and lost of what is listed; exported as the sales records are.
class frmtzjl : public ShopDialog {
    Q_OBJECT
public:
    explicit frmtzjl(AppContext& ctx, QWidget* parent = nullptr);

    void searchDay();
    void searchRange();
    void searchGoods();
    void searchCount();
    void showAll();
    void exportList();

    const AdjustmentQuery& currentQuery() const { return current_; }

protected:
    void firstShow() override;

private:
    QWidget* searchFrame();
    void fill(const AdjustmentQuery& query);
    void showTotals();

    ResultGrid* Grid1;
    QLabel* lblrecord;
    QLabel* lblpanying;
    QLabel* lblpankui;
    QDateEdit* dtp;
    QDateEdit* dtp1;
    QPushButton* cmdsou2;
    QDateEdit* dt;
    QPushButton* cmdsou;
    QLineEdit* txtbianhao;
    QPushButton* cmdhuopin;
    QComboBox* cmbpandian;
    QPushButton* cmdpandian;
    QPushButton* cmdquan;
    QPushButton* cmddaochu;
    QPushButton* cmdClose;

    AdjustmentQuery current_;
};

// Opens a fresh adjustment records window modally.
void OpenAdjustmentRecords(AppContext& ctx, QWidget* parent);
