#pragma once

#include "ReturnBooking.h"
#include "ShopDialog.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
struct AppContext;

// What happens to a return once it is booked (a return slip printed): the window has
// emptied itself for the next customer by then. Without one, the cashier is told the
// return's number and the money.
using ReturnHandOn = std::function<void(const BookedReturn& booked, QWidget* window)>;

// What the cashier is told of a booked return: its number and the money given back, or for
// an exchange the new ticket and the difference.
QString ReturnBookedText(const BookedReturn& booked);

// Returns and exchanges: what was sold found by its ticket's number, or for a sale of the
// sales window by its day and goods number; the quantities coming back typed into the
// lines; for an exchange the new goods scanned below; the money shown and booked at once.
class frmtuihuo : public ShopDialog {
    Q_OBJECT
public:
    explicit frmtuihuo(AppContext& ctx, QWidget* parent = nullptr, ReturnHandOn handOn = {});

    void findTicket();
    void findSales();
    void scanNew();
    void removeNew();
    void book();

protected:
    void firstShow() override;

private:
    enum SoldColumn { SoldNumber, SoldName, SoldPrice, SoldQuantity, Returned, Returnable, Back };
    enum NewColumn { NewNumber, NewName, NewPrice, NewQuantity, NewAmount };

    void buildControls();
    void layOut();
    QWidget* moneyLine();
    void showSold(const std::vector<SoldLine>& lines, const QString& from);
    void nextSoldLine();
    void showNewLine(int line);
    void soldEdited(QTableWidgetItem* item);
    void newEdited(QTableWidgetItem* item);
    void editNewPrice(int line);
    void showMoney();
    Fen refund() const;
    void startAfresh();

    QLineEdit* txtpiaohao;
    QPushButton* cmdpiao;
    QDateEdit* dt;
    QLineEdit* txtbianhao;
    QPushButton* cmdcha;
    QLabel* lblyuan;
    QTableWidget* gridtui;
    QCheckBox* chkjinqian;
    QLineEdit* txtxinbianhao;
    QTableWidget* gridxin;
    QPushButton* cmdshanchu;
    QLabel* lblyingtui;
    QLabel* lblxinhuo;
    QLabel* lblchae;
    QComboBox* cmbfukuan;
    QPushButton* cmdqueding;
    QPushButton* cmdclose;

    std::vector<SoldLine> sold_;
    std::vector<double> back_; // the quantity coming back of each sold line
    Ticket new_;
    ReturnHandOn handOn_;
    bool drawing_ = false; // a grid is being filled, not edited
};

// Opens a fresh returns window modally; handOn (when given) takes each booked return.
void OpenReturns(AppContext& ctx, QWidget* parent, ReturnHandOn handOn = {});
