#include "frmbeifen.h"

#include "AppContext.h"
#include "DataFileCopy.h"
#include "ShopBackup.h"
#include "Widgets.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Both dialogs: no name, the backup filter, the program's folder, no suffix added, and no
// overwrite question of the dialog's own (the window asks its own).
FileDialogSpec backupDialog(const AppContext& ctx)
{
    FileDialogSpec spec;
    spec.folder = ctx.folder;
    spec.filter = QStringLiteral("备份文件(*.baf)");
    spec.confirmOverwrite = false;
    return spec;
}

ProgressSpec restoreProgress()
{
    return {QStringLiteral("数据恢复"), QStringLiteral("正在检查所选的备份文件并恢复数据, 请稍候…")};
}

} // namespace

frmbeifen::frmbeifen(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmbeifen"), QStringLiteral("数据管理"), parent)
{
    cmdbeifen = NamedButton(this, QStringLiteral("cmdbeifen"), QStringLiteral("数据备份(&B)"));
    cmdhuifu = NamedButton(this, QStringLiteral("cmdhuifu"), QStringLiteral("数据恢复(&H)"));
    for (QPushButton* button : {cmdbeifen, cmdhuifu})
        button->setMinimumSize(120, 36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    row->addWidget(cmdbeifen);
    row->addWidget(cmdhuifu);
    row->setSizeConstraint(QLayout::SetFixedSize);

    onClick(cmdbeifen, [this] { backUp(); });
    onClick(cmdhuifu, [this] { restore(); });
}

void frmbeifen::firstShow()
{
    CentreOnScreen(this);
}

void frmbeifen::backUp()
{
    const QString name = ctx_.dialogs->saveFileName(this, backupDialog(ctx_));
    if (name.isEmpty()) {
        close();
        return;
    }
    if (QFileInfo::exists(name)
        && !Ask(*ctx_.dialogs, this,
                QStringLiteral("已经存在文件%1，是否替换？").arg(QDir::toNativeSeparators(name)), WarningTitle))
        return;
    BackUpShop(ctx_.database(), ctx_.settings, ctx_.dataFilePath(), name);
    close();
}

void frmbeifen::restore()
{
    const QString name = ctx_.dialogs->openFileName(this, backupDialog(ctx_));
    if (name.isEmpty()) {
        close();
        return;
    }
    if (!QFileInfo(name).isFile()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请选择文件。"), WarningTitle);
        return;
    }
    RestoreResult result;
    {
        // The full check of a large file takes seconds.
        const std::unique_ptr<Progress> progress = ctx_.dialogs->progress(this, restoreProgress());
        result = restoreFrom(name, [&progress] { progress->step(); });
    }
    if (!result.restored) {
        Notice(*ctx_.dialogs, this,
               QStringLiteral("所选文件不是本系统的备份文件,数据未做任何改动。\n\n%1").arg(result.problem), WarningTitle);
        return;
    }
    close();
}

RestoreResult frmbeifen::restoreFrom(const QString& name, const Tick& tick)
{
    const Reconnect connection{[this] { ctx_.closeDatabase(); }, [this] { ctx_.reopenDatabase(); }};
    return RestoreShop(ctx_.database(), ctx_.settings, ctx_.dataFilePath(), name, connection, tick);
}

void OpenBackup(AppContext& ctx, QWidget* parent)
{
    frmbeifen window(ctx, parent);
    window.exec();
}
