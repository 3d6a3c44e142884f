#pragma once

#include "ShopDialog.h"

#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// What the ticket query can do with the ticket picked beside showing it (print its receipt
// again); the layers above supply it.
using TicketAction = std::function<void(qint64 ticket, QWidget* window)>;

// The ticket query: the tickets of a day or a range of days, or those whose number holds
// what is typed (or scanned from a receipt); a ticket picked shows its lines and figures.
class frmxiaopiao : public ShopDialog {
    Q_OBJECT
public:
    // With reprint, a button 重打小票 hands it the ticket picked.
    explicit frmxiaopiao(AppContext& ctx, QWidget* parent = nullptr, TicketAction reprint = {});

    void searchDays();
    void searchNumber();
    void showTicket(int row);
    void reprintTicket();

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
    QPushButton* cmdchongda = nullptr;
    QPushButton* cmdclose;
    TicketAction reprint_;
};

// Opens a fresh ticket query modally.
void OpenTicketQuery(AppContext& ctx, QWidget* parent, TicketAction reprint = {});
