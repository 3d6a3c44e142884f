#pragma once

#include "GoodsImport.h"
#include "ShopDialog.h"

#include <array>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Goods from a spreadsheet: a CSV or .xlsx file is read, its columns are matched to the
// goods fields (guessed from their titles, changeable), the first rows are previewed, and
// the whole catalogue is checked and stored in one transaction, or nothing is.
class frmdaoru : public ShopDialog {
    Q_OBJECT
public:
    explicit frmdaoru(AppContext& ctx, QWidget* parent = nullptr);

    // Asks for the file and reads it.
    void chooseFile();
    // Reads the chosen file again, in the encoding picked.
    void readFile();
    // Checks every row and lists what is wrong; true when nothing is.
    bool checkRows();
    // Checks, asks, then stores every goods in one transaction.
    void importGoods();

private:
    void showTable();
    ColumnMapping mapping() const;
    ImportPlan plan();
    void listErrors(const ImportPlan& plan);

    QLineEdit* txtfile;
    QPushButton* cmdfile;
    QComboBox* cmbencoding;
    std::array<QComboBox*, GoodsFieldCount> cmbfield{};
    QRadioButton* optadd;
    QRadioButton* optrefuse;
    QTableWidget* gridpreview;
    QListWidget* lsterrors;
    QLabel* lblsummary;
    QPushButton* cmdcheck;
    QPushButton* cmdimport;
    QPushButton* cmdclose;

    QString path_;
    std::optional<SheetTable> table_;
};

// Opens a fresh import window modally.
void OpenGoodsImport(AppContext& ctx, QWidget* parent);
