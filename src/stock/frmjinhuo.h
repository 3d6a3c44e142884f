#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLineEdit;
class QPushButton;
struct AppContext;

// The purchase receipt: books deliveries of goods already in the catalogue.
class frmjinhuo : public QDialog {
    Q_OBJECT
public:
    explicit frmjinhuo(AppContext& ctx, QWidget* parent = nullptr);

    void lookUpGoods();
    void book();
    void clearFields();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillLists();
    bool quantityKeyFiltered(QKeyEvent* event);
    void refuse(const QString& text, QWidget* box);

    AppContext& ctx_;
    QLineEdit* txthNo;
    QLineEdit* txthName;
    std::array<QComboBox*, 3> cmb; // category, unit, brand
    QLineEdit* txthGuige;
    QLineEdit* txthNum;
    QLineEdit* txtRukujia;
    QDateEdit* dt;
    QLineEdit* txthRen;
    QLineEdit* txtbak;
    QPushButton* cmdadd;
    QPushButton* cmdqing;
    QPushButton* cmdclose;
    bool filled_ = false;
};

// Opens a fresh purchase receipt modally.
void OpenPurchaseReceipt(AppContext& ctx, QWidget* parent);
