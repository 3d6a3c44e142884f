#pragma once

#include "ShopDialog.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// User administration: lists the operators, adds, renames, sets the administrator flag and
// deletes any operator but the one signed in. Passwords are never shown here.
class frmuser : public ShopDialog {
    Q_OBJECT
public:
    explicit frmuser(AppContext& ctx, QWidget* parent = nullptr);

    void addOperator();
    void startEditing();
    void confirmEdit();
    void deleteOperator();

protected:
    void firstShow() override;

private:
    void fillGrid();
    void pickRow(int row);
    // Opens or locks the boxes: the name box and the flag always, the password boxes too
    // when withPasswords.
    void setBoxesOpen(bool open, bool withPasswords);
    void showConfirm(bool confirm);
    QString currentName() const;

    ResultGrid* Grid1;
    QLineEdit* txtName;
    QLineEdit* txtPass;
    QLineEdit* txtRPass;
    QCheckBox* chkifguanli;
    QPushButton* cmdAdd;
    QPushButton* cmdedit;
    QPushButton* cmdqueren;
    QPushButton* cmdDel;
    QPushButton* cmdClose;
};

// Opens a fresh user administration window modally.
void OpenUserAdmin(AppContext& ctx, QWidget* parent);
