#pragma once

#include "ShopDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The shop's details for its receipts and labels (the shop's data, the same on every till)
// and the printers and paper of this computer (its kestrova.ini).
class frmdianpu : public ShopDialog {
    Q_OBJECT
public:
    explicit frmdianpu(AppContext& ctx, QWidget* parent = nullptr);

    void save();
    // A receipt of made-up goods with the details as typed, on the receipt printer chosen.
    void printTestReceipt();

protected:
    void firstShow() override;

private:
    void receiptPrinterChosen();

    QLineEdit* txtMingcheng;
    QLineEdit* txtDizhi;
    QLineEdit* txtDianhua;
    QLineEdit* txtYejiao;
    QComboBox* cmbXiaopiao;
    QComboBox* cmbZhikuan;
    QCheckBox* chkDayin;
    QComboBox* cmbBiaoqian;
    QComboBox* cmbChicun;
    QCheckBox* chkA4;
    QPushButton* cmdSave;
    QPushButton* cmdTest;
    QPushButton* cmdClose;
};

// Opens a fresh shop details window modally.
void OpenShopDetails(AppContext& ctx, QWidget* parent);
