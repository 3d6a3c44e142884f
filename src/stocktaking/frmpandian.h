#pragma once

#include "ShopDialog.h"
#include "StockCount.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// Stocktaking: starts a count from a snapshot of the expected stock, takes the counted
// quantities by scan or typed, shows expected, counted and the differences with their
// value, and books the count. Every entry is stored at once; a count left open is
// continued later.
class frmpandian : public ShopDialog {
    Q_OBJECT
public:
    explicit frmpandian(AppContext& ctx, QWidget* parent = nullptr);

    void chooseScope();
    void startCount();
    void continueCount();
    void abandonCount();
    void scan();
    void enterQuantity();
    void book();

    std::optional<qint64> currentCount() const { return count_; }

protected:
    void firstShow() override;

private:
    QWidget* countFrame();
    QWidget* entryFrame();
    QLayout* totalsLine();
    QLayout* bookingLine();
    void fillOpenCounts();
    void load(qint64 count);
    void showEntry(const CountEntry& entry, const QString& goodsNo);
    void showTotals();
    bool countChosen();
    QString bookingQuestion(qint64 count);
    void reportBooking(qint64 count, const CountBooking& booking);

    QComboBox* cmbfanwei;
    QComboBox* cmbzhi;
    QPushButton* cmdkaishi;
    QComboBox* cmbweiwan;
    QPushButton* cmdjixu;
    QPushButton* cmdzuofei;
    QLabel* lblpandian;
    QLineEdit* txtbianhao;
    QLineEdit* txtshuliang;
    QPushButton* cmdluru;
    ResultGrid* Grid1;
    QLabel* lblhuopin;
    QLabel* lblyipan;
    QLabel* lblpanying;
    QLabel* lblpankui;
    QCheckBox* chkweipan;
    QLineEdit* txtyuanyin;
    QPushButton* cmdjizhang;
    QPushButton* cmdclose;

    std::optional<qint64> count_;
    CountTotals totals_;
};

// Opens a fresh stocktaking window modally.
void OpenStocktaking(AppContext& ctx, QWidget* parent);

// Money as the stocktaking windows show it: two decimals.
QString MoneyText(double value);
