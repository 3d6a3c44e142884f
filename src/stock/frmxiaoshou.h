#pragma once

#include "ShopDialog.h"

#include <QStringList>
#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class ResultSet;
class ResultGrid;
struct AppContext;
struct SaleFigures;

// The sales window: works out one sale of a goods item (stock left, profit, value of the
// stock left) and books it; below, a searchable goods list to pick from and, for
// administrators, to delete from.
class frmxiaoshou : public ShopDialog {
    Q_OBJECT
public:
    explicit frmxiaoshou(AppContext& ctx, QWidget* parent = nullptr);

    void boxEnter();
    void calculate();
    void store();
    void clearFields();

    void search();
    void pick(int row);
    void deleteGoods();

protected:
    void firstShow() override;

private:
    // The last calculation: a store needs one made on exactly the entries still shown.
    struct Calculation {
        QStringList inputs;
        bool made = false;
        bool stored = false;
    };

    void buildUpperHalf();
    void buildLowerHalf();
    QLayout* fieldGrid();
    QWidget* resultFrame();
    QWidget* listFrame();
    void layOut();
    void fillLists();
    bool lookUpGoods();
    void showGoods(const ResultSet& goods);
    QString entry(int box) const;
    QStringList calculationInputs() const;
    bool calculationUsable() const;
    void voidChangedCalculation();
    void showFigures(const SaleFigures& figures);

    QDateEdit* dt;
    std::array<QLineEdit*, 6> txt; // number, name, cost price, sale price, quantity, stock
    QComboBox* cmbleibie;
    QComboBox* cmbdanwei;
    QPushButton* cmdjisuan;
    QPushButton* cmdcun;
    QPushButton* cmdqingkong;
    QLabel* lblshengliang;
    QLabel* lbllirun;
    QLabel* lbljiecun;

    ResultGrid* Grid1;
    QComboBox* cmbCha;
    QLineEdit* txtCha;
    QPushButton* cmdcha;
    QPushButton* cmddel;
    QPushButton* cmdrefresh;
    QPushButton* cmdclose;

    Calculation last_;
};

// Opens a fresh sales window modally.
void OpenSalesCalculation(AppContext& ctx, QWidget* parent);
