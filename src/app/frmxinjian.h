#pragma once

#include "ShopDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The first start: a shop's folder without a shop gets one here, as the setup tool would
// make it (first administrator, optionally the demo shop). Accepted once the shop is made.
class frmxinjian : public ShopDialog {
    Q_OBJECT
public:
    explicit frmxinjian(AppContext& ctx, QWidget* parent = nullptr);

    void createShop();

protected:
    void firstShow() override;

private:

    QLineEdit* txtName;
    QLineEdit* txtPass;
    QLineEdit* txtRPass;
    QCheckBox* chkdemo;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
};
