#pragma once

#include "GoodsBoxes.h"
#include "Labels.h"
#include "ShopDialog.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QTableWidget;
class ResultGrid;
struct AppContext;

// Goods labels: goods chosen by a search as the goods query searches, or all goods of a
// day's purchases, so many labels each with the counter's retail price, on the label
// printer or on A4 sheets, with a preview.
class frmbiaoqian : public ShopDialog, private GoodsSearchBoxes {
    Q_OBJECT
public:
    explicit frmbiaoqian(AppContext& ctx, QWidget* parent = nullptr);

    void search();
    void showAll();
    // The goods of the search list's current row, one label.
    void addCurrentGoods();
    // Every goods of the purchases booked on the day picked, a label for each piece.
    void addPurchases();
    void removeLine();
    void clearLines();
    void preview();
    void print();

    // The labels as the list holds them.
    std::vector<GoodsLabel> labels() const;

protected:
    void firstShow() override;

private:
    void addLine(const QString& goodsNo, const QString& name, const QString& spec, int copies);
    // The labels as they will print; none (after a refusal) when the list or the size is wrong.
    std::optional<Printout> checkedPrintout();

    ResultGrid* Grid1;
    QPushButton* cmdJia;
    QDateEdit* dtJinhuo;
    QPushButton* cmdJinhuo;
    QTableWidget* tblBiaoqian;
    QPushButton* cmdShan;
    QPushButton* cmdQing;
    QComboBox* cmbDayinji;
    QComboBox* cmbChicun;
    QCheckBox* chkA4;
    QPushButton* cmdYulan;
    QPushButton* cmdDayin;
    QPushButton* cmdClose;
};

// Opens a fresh label window modally.
void OpenGoodsLabels(AppContext& ctx, QWidget* parent);
