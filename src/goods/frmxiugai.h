#pragma once

#include "GoodsBoxes.h"
#include "ShopDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The goods upkeep list: finds goods to delete them or to open them in the detail
// editor, and shows the edited goods afresh when the editor closes.
class frmxiugai : public ShopDialog, private GoodsSearchBoxes {
    Q_OBJECT
public:
    explicit frmxiugai(AppContext& ctx, QWidget* parent = nullptr);

    void search();
    void showAll();
    void deleteGoods();
    void modifyGoods();

private:
    void refreshCurrentRow();

    QPushButton* cmdModify;
    QPushButton* cmdDel;
    QPushButton* cmdClose;
    ResultGrid* Grid1;
};

// Opens a fresh goods upkeep list modally over parent.
void OpenGoodsUpkeep(AppContext& ctx, QWidget* parent);
