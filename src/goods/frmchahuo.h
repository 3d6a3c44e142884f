#pragma once

#include "Database.h"
#include "ResultSet.h"
#include "GoodsBoxes.h"
#include "ShopDialog.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class ResultGrid;
struct AppContext;

// The goods query window: a containment search on one goods column, the whole list, and
// re-sorting whatever list is shown.
class frmchahuo : public ShopDialog, private GoodsSearchBoxes {
    Q_OBJECT
public:
    explicit frmchahuo(AppContext& ctx, QWidget* parent = nullptr);

    void search();
    void showAll();
    void clearList();
    void sortList();

private:
    // The list on show, so that sorting repeats it with its own condition.
    enum class Listing { Empty, All, Search };

    bool load(const std::function<Query()>& query);

    QComboBox* cmbPaixu;
    QPushButton* cmdPaixu;
    ResultGrid* Grid1;
    QPushButton* cmdDaoChu;
    QPushButton* cmdQing;
    QPushButton* cmdClose;

    Listing listing_ = Listing::Empty;
    QString searchColumn_;
    QString searchText_;
};

// Opens a fresh goods query window modally over parent.
void OpenGoodsQuery(AppContext& ctx, QWidget* parent);
