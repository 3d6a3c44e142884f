#pragma once

#include "ShopDialog.h"
#include "TicketBooking.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
struct AppContext;

// What happens to a ticket once it is booked: the window then empties itself for the next
// customer. Without one, the cashier is told the ticket's number.
using TicketHandOn = std::function<void(const BookedTicket& ticket, QWidget* window)>;

// The checkout: a customer's goods scanned (or typed) onto one ticket, each line's price,
// quantity and discount editable, a discount on the whole ticket, the payment and the
// change; 结账 books the ticket at once.
class frmshouyin : public ShopDialog {
    Q_OBJECT
public:
    explicit frmshouyin(AppContext& ctx, QWidget* parent = nullptr, TicketHandOn handOn = {});

    void scan();
    void removeLine();
    void rememberPrice();
    void takeOffOddFen();
    void checkOut();

protected:
    void firstShow() override;

private:
    enum Column { Number, Name, Spec, Price, Quantity, Discount, Amount };

    void buildControls();
    void layOut();
    QWidget* totalsFrame();
    void cellEdited(QTableWidgetItem* item);
    void showLine(int line);
    void addRow();
    void showTotals();
    bool discountAndPayment(TicketDiscount* discount, Payment* payment);
    TicketDiscount typedDiscount() const;
    void paymentChosen();
    void editPrice(int line);
    void startAfresh();
    QString refusedLine(const TicketOutcome& outcome);

    QLineEdit* txtbianhao;
    QTableWidget* gridhang;
    QPushButton* cmdshanchu;
    QPushButton* cmdjizhu;
    QLabel* lblheji;
    QLineEdit* txtzhekou;
    QComboBox* cmbzhekou;
    QPushButton* cmdmoling;
    QLabel* lblyingshou;
    QComboBox* cmbfukuan;
    QLineEdit* txtshishou;
    QLabel* lblzhaoling;
    QPushButton* cmdjiezhang;
    QPushButton* cmdclose;

    Ticket ticket_;
    TicketHandOn handOn_;
    bool drawing_ = false; // the grid is being filled, not edited
};

// Opens a fresh checkout modally; handOn (when given) takes each booked ticket.
void OpenCheckout(AppContext& ctx, QWidget* parent, TicketHandOn handOn = {});
