#pragma once

#include "GoodsBoxes.h"
#include "ShopDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The goods detail editor: one goods row in boxes, saved over the stored row by its ID.
// Opened by the upkeep list only, on the goods number of the list's current row,
// which is found as soon as the window is up.
class frmmodhuo : public ShopDialog, private GoodsBoxes {
    Q_OBJECT
    Q_PROPERTY(QString Id READ id WRITE setId)
public:
    frmmodhuo(AppContext& ctx, const QString& pickedNumber, QWidget* parent = nullptr);

    // The ID of the goods row a save overwrites; empty until a goods is found.
    QString id() const { return id_; }
    void setId(const QString& id) { id_ = id; }

    void find();
    void save();
    void clearFields();

protected:
    void firstShow() override;

private:
    // The picked goods number, into the find box, and found.
    void findPicked();
    // The save's checks in their order: each shows its refusal and gives false, or gives true.
    bool entriesValid();
    bool numberFree();

    QString pickedNumber_;
    QString id_;

    QLineEdit* txtbak;
    QComboBox* cmbSelect;
    QLineEdit* txtCha;
    QPushButton* cmdCha;
    QPushButton* cmdsave;
    QPushButton* cmdqing;
    QPushButton* cmdclose;
};
