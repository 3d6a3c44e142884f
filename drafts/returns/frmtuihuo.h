#pragma once

#include "ReturnBooking.h"
#include "ShopDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
struct AppContext;

// Returns and exchanges: what was sold found by its ticket's number, or for a sale of the
// sales window by its day and goods number; the quantities coming back typed into the
// lines; for an exchange the new goods scanned below; the money shown and booked at once.
class frmtuihuo : public ShopDialog {
    Q_OBJECT
public:
    explicit frmtuihuo(AppContext& ctx, QWidget* parent = nullptr);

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
    void showSold(const std::vector<SoldLine>& lines);
    void showNewLine(int line);
    void soldEdited(QTableWidgetItem* item);
    void newEdited(QTableWidgetItem* item);
    void showMoney();
    Fen refund() const;
    void startAfresh();

    QLineEdit* txtpiaohao;
    QDateEdit* dt;
    QLineEdit* txtbianhao;
    QPushButton* cmdcha;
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
    bool drawing_ = false;
};

// Opens a fresh returns window modally.
void OpenReturns(AppContext& ctx, QWidget* parent);
