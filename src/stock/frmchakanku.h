#pragma once

#include "ShopDialog.h"

class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The stock view: number, quantity, price and stock value of the goods, listed in full or
// searched by goods number. It only reads.
class frmchakanku : public ShopDialog {
    Q_OBJECT
public:
    explicit frmchakanku(AppContext& ctx, QWidget* parent = nullptr);

    void showAll();
    void search();
    void clearList();

protected:
    void firstShow() override;

private:
    ResultGrid* Grid1;
    QLineEdit* txtcha;
    QPushButton* cmdcha;
    QPushButton* cmdquan;
    QPushButton* cmdqing;
    QPushButton* cmdclose;
};

// Opens a fresh stock view modally.
void OpenStockView(AppContext& ctx, QWidget* parent);
