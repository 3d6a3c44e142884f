#pragma once

#include "DataFileCopy.h"
#include "ShopDialog.h"

class QDateTime;
class QPushButton;
struct AppContext;

// Data management: backs the shop's data (the data file, or the server's) up to a file the
// operator names, and restores it from one.
class frmbeifen : public ShopDialog {
    Q_OBJECT
public:
    explicit frmbeifen(AppContext& ctx, QWidget* parent = nullptr);

    void backUp();
    void restore();

protected:
    void firstShow() override;

private:
    RestoreResult restoreFrom(const QString& name, const Tick& tick);

    QPushButton* cmdbeifen;
    QPushButton* cmdhuifu;
};

// Opens a fresh data management window modally.
void OpenBackup(AppContext& ctx, QWidget* parent);

// At an administrator's sign-in: when this till's last backup (manual or automatic) is
// older than its reminder's days, or there is none, says so once and offers 数据备份 at once.
void RemindOfBackup(AppContext& ctx, QWidget* parent, const QDateTime& now);
