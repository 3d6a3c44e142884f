#pragma once

#include "ShopDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
struct AppContext;

// Sets or removes the minimum stock of one goods at a time.
class frmzuidi : public ShopDialog {
    Q_OBJECT
public:
    explicit frmzuidi(AppContext& ctx, QWidget* parent = nullptr);

    void lookUp();
    void save();
    void remove();

private:
    bool goodsFound();

    QLineEdit* txtbianhao;
    QLabel* lblhuopin;
    QLineEdit* txtzuidi;
    QPushButton* cmdbaocun;
    QPushButton* cmdshanchu;
    QPushButton* cmdclose;
};

// Opens a fresh minimum stock window modally.
void OpenMinimumStock(AppContext& ctx, QWidget* parent);
