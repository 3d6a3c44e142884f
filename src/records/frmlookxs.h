#pragma once

#include "ShopDialog.h"

#include <QVariantList>
#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
struct AppContext;

// One sale in labelled boxes: sale holds the fields of a sales records row as the list
// shows them (SalesGridColumns), or nothing for the blank row of an empty list. Nothing
// can be changed and nothing is read from the data file.
class frmlookxs : public ShopDialog {
    Q_OBJECT
public:
    frmlookxs(AppContext& ctx, const QVariantList& sale, QWidget* parent = nullptr);

private:
    void copyRow(const QVariantList& sale);

    std::array<QLineEdit*, 7> txt; // txt(0) to txt(6)
    QDateEdit* dt;
    QComboBox* cmbleibie;
    QComboBox* cmbdanwei;
};
