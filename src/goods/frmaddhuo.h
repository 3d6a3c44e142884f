#pragma once

#include "GoodsBoxes.h"
#include "ShopDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
struct AppContext;

// The goods entry window: all attributes of new goods, checked, stored with the opening
// stock and its value. Stays open for the next goods.
class frmaddhuo : public ShopDialog, private GoodsBoxes {
    Q_OBJECT
public:
    explicit frmaddhuo(AppContext& ctx, QWidget* parent = nullptr);

    void addGoods();
    void clearFields();

protected:
    void firstShow() override;

private:

    QLineEdit* txtbak;
    QPushButton* cmdadd;
    QPushButton* cmdqing;
    QPushButton* cmdclose;
};

// Opens a fresh, empty entry window modally.
void OpenGoodsEntry(AppContext& ctx, QWidget* parent);
