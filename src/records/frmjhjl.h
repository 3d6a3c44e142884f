#pragma once

#include "ShopDialog.h"

class QDateEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The purchase records: every booked purchase or those of one day; administrators
// delete single records, and the stock they added stays.
class frmjhjl : public ShopDialog {
    Q_OBJECT
public:
    explicit frmjhjl(AppContext& ctx, QWidget* parent = nullptr);

    void showAll();
    void searchDay();
    void deleteRecord();

protected:
    void firstShow() override;

private:
    ResultGrid* Grid1;
    QDateEdit* dt;
    QPushButton* cmdsou;
    QPushButton* cmdquan;
    QPushButton* cmddel;
    QPushButton* cmdrefresh;
    QPushButton* cmdclose;
};

// Opens a fresh purchase records window modally.
void OpenPurchaseRecords(AppContext& ctx, QWidget* parent);
