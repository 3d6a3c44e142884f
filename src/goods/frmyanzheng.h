#pragma once

#include "ShopDialog.h"
#include "frmmain.h"

class QLineEdit;
class QPushButton;
struct AppContext;

// The number check before new goods are entered: an existing number belongs on the
// purchase receipt, a new one goes on to the entry window.
class frmyanzheng : public ShopDialog {
    Q_OBJECT
public:
    // What the check decided, read once the window has closed.
    enum class Next { Nothing, PurchaseReceipt, GoodsEntry };

    explicit frmyanzheng(AppContext& ctx, QWidget* parent = nullptr);

    void check();
    Next next() const { return next_; }

private:
    void askForNumber();
    void closeFor(Next next);

    QLineEdit* txtyanzheng;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
    Next next_ = Next::Nothing;
};

// Opens the number check modally and, after it closed, the window it chose: the purchase
// receipt through openPurchaseReceipt, or the entry window.
void OpenNewGoods(AppContext& ctx, QWidget* parent, const WindowOpener& openPurchaseReceipt);
