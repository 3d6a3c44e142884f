#pragma once

#include "ShopDialog.h"

#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
struct AppContext;

// The purchase receipt: books deliveries of goods already in the catalogue.
class frmjinhuo : public ShopDialog {
    Q_OBJECT
public:
    explicit frmjinhuo(AppContext& ctx, QWidget* parent = nullptr);

    void lookUpGoods();
    void book();
    void clearFields();

protected:
    void firstShow() override;

private:

    QLineEdit* txthNo;
    QLineEdit* txthName;
    std::array<QComboBox*, 3> cmb; // category, unit, brand: cmb(0) to cmb(2)
    QLineEdit* txthGuige;
    QLineEdit* txthNum;
    QLineEdit* txtRukujia;
    QDateEdit* dt;
    QLineEdit* txthRen;
    QLineEdit* txtbak;
    QPushButton* cmdadd;
    QPushButton* cmdqing;
    QPushButton* cmdclose;
};

// Opens a fresh purchase receipt modally.
void OpenPurchaseReceipt(AppContext& ctx, QWidget* parent);
