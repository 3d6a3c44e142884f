#pragma once

#include "ShopDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// Password change: any operator's password, once the old one is known.
class frmeditmima : public ShopDialog {
    Q_OBJECT
public:
    explicit frmeditmima(AppContext& ctx, QWidget* parent = nullptr);

    void changePassword();

protected:
    void firstShow() override;

private:
    // Enter moves on when the box holds anything, blanks included.
    void enterMovesOnIfTyped(QLineEdit* box, QWidget* next);

    QComboBox* cmbcaozuoyuan;
    QLineEdit* oldmima;
    QLineEdit* newmima;
    QLineEdit* queren;
    QPushButton* cmdok;
    QPushButton* cmdcancel;
};

// Opens a fresh password change window modally.
void OpenPasswordChange(AppContext& ctx, QWidget* parent);
