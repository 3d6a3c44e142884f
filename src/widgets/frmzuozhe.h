#pragma once

#include <QDialog>

struct AppContext;

// About the maker, with a link to the home page.
class frmzuozhe : public QDialog {
    Q_OBJECT
public:
    explicit frmzuozhe(AppContext& ctx, QWidget* parent = nullptr);
};
