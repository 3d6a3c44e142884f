#pragma once

#include "ShopDialog.h"

#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
class ResultGrid;
struct AppContext;

// One sale in labelled boxes, copied from the current row of the sales records grid;
// nothing can be changed and nothing is read from the data file.
class frmlookxs : public ShopDialog {
    Q_OBJECT
public:
    frmlookxs(AppContext& ctx, const ResultGrid& sales, QWidget* parent = nullptr);

private:
    void copyRow(const ResultGrid& sales);

    std::array<QLineEdit*, 7> txt; // txt(0) to txt(6)
    QDateEdit* dt;
    QComboBox* cmbleibie;
    QComboBox* cmbdanwei;
};
