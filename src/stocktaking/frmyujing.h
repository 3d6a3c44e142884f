#pragma once

#include "ShopDialog.h"

class QPushButton;
class ResultGrid;
struct AppContext;

// The stock alerts: the goods at or below their minimum stock, with what was sold of them
// in the last 30 days. Administrators set the minimums from here.
class frmyujing : public ShopDialog {
    Q_OBJECT
public:
    explicit frmyujing(AppContext& ctx, QWidget* parent = nullptr);

    void refresh();
    void setMinimums();

protected:
    void firstShow() override;

private:
    ResultGrid* Grid1;
    QPushButton* cmdshezhi;
    QPushButton* cmdrefresh;
    QPushButton* cmdclose;
};

// Opens a fresh stock alert window modally.
void OpenStockAlerts(AppContext& ctx, QWidget* parent);

// The main window's status note: how many goods are low, or nothing when none is.
QString LowStockNote(const AppContext& ctx);
