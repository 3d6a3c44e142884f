#pragma once

#include "ShopDialog.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The ticket query: the tickets of a day or a range of days, or those whose number holds
// what is typed (or scanned from a receipt); a ticket picked shows its lines and figures.
class frmxiaopiao : public ShopDialog {
    Q_OBJECT
public:
    explicit frmxiaopiao(AppContext& ctx, QWidget* parent = nullptr);

    void searchDays();
    void searchNumber();
    void showTicket(int row);

protected:
    void firstShow() override;

private:
    void layOut();
    void clearTicket();

    QDateEdit* dtp;
    QDateEdit* dtp1;
    QPushButton* cmdsou;
    QLineEdit* txtpiaohao;
    QPushButton* cmdhao;
    ResultGrid* Grid1;
    ResultGrid* Grid2;
    QLabel* lblpiao;
    QPushButton* cmdclose;
};

// Opens a fresh ticket query modally.
void OpenTicketQuery(AppContext& ctx, QWidget* parent);
