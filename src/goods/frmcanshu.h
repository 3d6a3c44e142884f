#pragma once

#include "ParameterLists.h"
#include "ShopDialog.h"

#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
struct AppContext;

// The parameter window: the brand, category and unit lists, each on its own page with
// add and delete, and a fourth page that is laid out but does nothing yet.
class frmcanshu : public ShopDialog {
    Q_OBJECT
public:
    explicit frmcanshu(AppContext& ctx, QWidget* parent = nullptr);

protected:
    void firstShow() override;

private:
    struct PageSpec;
    // One page's controls, with what its list says and does.
    struct Page {
        const PageSpec* spec = nullptr;
        QListWidget* entries = nullptr;
        QLineEdit* box = nullptr;
        QPushButton* add = nullptr;
        QPushButton* del = nullptr;
        QPushButton* close = nullptr;
    };

    QWidget* buildPage(Page& page, const PageSpec& spec);
    void fill(Page& page);
    void add(Page& page);
    void remove(Page& page);
    bool hasSelection(const Page& page) const;

    QTabWidget* SSTab1;
    std::array<Page, 4> pages_; // brands, categories, units, the empty page: the tabs' order
};

// Opens a fresh parameter window modally.
void OpenParameterLists(AppContext& ctx, QWidget* parent);
