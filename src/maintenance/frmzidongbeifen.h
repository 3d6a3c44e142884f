#pragma once

#include "AutoBackup.h"
#include "ShopDialog.h"

class AutoBackups;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Automatic backups: on or off, the folder, when, how many are kept, the reminder, and the
// last backup with a button to make one now. Kept in the till's settings file on 确定.
class frmzidongbeifen : public ShopDialog {
    Q_OBJECT
public:
    frmzidongbeifen(AppContext& ctx, AutoBackups& backups, QWidget* parent = nullptr);

    // The choices as the window shows them.
    AutoBackupSettings choices() const;

protected:
    void firstShow() override;

private:
    void showChoices(const AutoBackupSettings& a);
    void showLast(const AutoBackupSettings& a);
    void chooseFolder();
    void backUpNow();
    void save();
    void followSwitches();

    AutoBackups& backups_;
    AutoBackupSettings loaded_;
    QCheckBox* chkzidong;
    QLineEdit* txtwenjianjia;
    QPushButton* cmdliulan;
    QCheckBox* chkguanbi;
    QCheckBox* chkmeitian;
    QComboBox* cmbshike;
    QSpinBox* spnmeiri;
    QSpinBox* spnmeiyue;
    QSpinBox* spntixing;
    QCheckBox* chkfuwuqi;
    QLabel* lblzuihou;
    QLabel* lblzhuangtai;
    QPushButton* cmdlijibeifen;
    QPushButton* cmdqueding;
    QPushButton* cmdquxiao;
};

// Opens a fresh automatic backup window modally.
void OpenAutoBackup(AppContext& ctx, AutoBackups& backups, QWidget* parent);
