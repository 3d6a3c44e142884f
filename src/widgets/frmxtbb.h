#pragma once

#include <QDialog>

// The version dialog.
class frmxtbb : public QDialog {
    Q_OBJECT
public:
    explicit frmxtbb(QWidget* parent = nullptr);
};
