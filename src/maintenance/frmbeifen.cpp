/*
 * Lets the operator back up or restore the shop's data, and reminds an administrator whose last
 * backup is too old. Both buttons take the same path: ask for a file name, check it, hand it to
 * BackUpShop or RestoreShop, then close the window. Cancelling the file dialog closes it too,
 * while a declined overwrite or a refused file leaves it open for another try. The reminder opens
 * this same window.
 */
#include "frmbeifen.h"

#include "AppContext.h"
#include "AutoBackup.h"
#include "DataFileCopy.h"
#include "Guard.h"
#include "ShopBackup.h"
#include "Widgets.h"

#include <QDateTime>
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

// The restore's dialog opens where the automatic backups are, once there are any, newest
// first; the program's folder (with the kept data file) is a click away.
FileDialogSpec restoreDialog(const AppContext& ctx)
{
    FileDialogSpec spec = backupDialog(ctx);
    const QString autoFolder = AutoBackupSettings::load(ctx.settingsFilePath()).folderIn(ctx.folder);
    // A folder that does not exist lists as empty, so the dialog then stays at the program's
    // folder.
    if (!AutoBackupsNewestFirst(QDir(autoFolder).entryList(QDir::Files)).isEmpty()) {
        spec.folder = autoFolder;
        spec.newestFirst = true;
        spec.places = QStringList{ctx.folder, autoFolder};
    }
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
    // Holds the window at its layout's size hint, so it cannot be resized.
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
    // With the file dialog's own question off, this is the only one before an existing file is
    // replaced, as BackUpShop gets no freshName here.
    if (QFileInfo::exists(name)
        && !Ask(*ctx_.dialogs, this,
                QStringLiteral("已经存在文件%1，是否替换？").arg(QDir::toNativeSeparators(name)), WarningTitle))
        return;
    // Taken before the copy starts, so the record never claims a later moment than the data has: a
    // backup run from 20:00 to 20:03 is recorded as 20:00, and a sale at 20:02 may be missing from
    // it.
    const QDateTime now = QDateTime::currentDateTime();
    BackUpShop(ctx_.database(), ctx_.settings, ctx_.dataFilePath(), name);
    // Reached only when BackUpShop did not throw, so a failed backup leaves no record here; the
    // size is that of the finished file.
    RecordBackup(ctx_.database(), {now, QFileInfo(name).size(), name, ThisComputer(), false});
    close();
}

void frmbeifen::restore()
{
    const QString name = ctx_.dialogs->openFileName(this, restoreDialog(ctx_));
    if (name.isEmpty()) {
        close();
        return;
    }
    // Turns away folders and names that do not exist before the progress window opens or the
    // connection is closed.
    if (!QFileInfo(name).isFile()) {
        Notice(*ctx_.dialogs, this, QStringLiteral("请选择文件。"), WarningTitle);
        return;
    }
    // Declared outside the block so that the progress window is gone before a notice about the
    // result appears.
    RestoreResult result;
    {
        // The full check of a large file takes seconds.
        const std::unique_ptr<Progress> progress = ctx_.dialogs->progress(this, restoreProgress());
        // The callback refers to the local progress, so it is good only during this call. A data
        // file's restore may tick often; a server's ticks once, after the check and the kept copy
        // are done.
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
    // For a data file, RestoreShop asks db for its storage before close can run and does not touch
    // it afterwards, so the reference passed below is not used once the connection is closed.
    const Reconnect connection{[this] { ctx_.closeDatabase(); }, [this] { ctx_.reopenDatabase(); }};
    return RestoreShop(ctx_.database(), ctx_.settings, ctx_.dataFilePath(), name, connection, tick);
}

void OpenBackup(AppContext& ctx, QWidget* parent)
{
    frmbeifen window(ctx, parent);
    window.exec();
}

void RemindOfBackup(AppContext& ctx, QWidget* parent, const QDateTime& now)
{
    if (!ctx.session.isAdmin)
        return;
    const AutoBackupSettings a = AutoBackupSettings::load(ctx.settingsFilePath());
    // Zero is the setting window's "不提醒" and turns the reminder off.
    if (a.remindAfterDays <= 0)
        return;
    const std::optional<BackupRecord> last = LastShopBackup(ctx.database(), a);
    QString text;
    // Undated records must be caught first: daysTo gives 0 for an invalid time, which would pass
    // for a backup made today.
    if (!last || !last->when.isValid())
        text = QStringLiteral("本店的数据还没有备份过。");
    else if (last->when > now.addDays(1)) // the clock was put back: how long ago is not known
        text = QStringLiteral("最近一次备份记录的时间 (%1) 晚于现在, 电脑的时钟可能被调过。")
                   .arg(last->when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    else if (last->when.daysTo(now) > a.remindAfterDays)
        text = QStringLiteral("最近一次备份是 %1 天以前 (%2) 做的。")
                   .arg(last->when.daysTo(now))
                   .arg(last->when.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    else
        return;
    if (Ask(*ctx.dialogs, parent, text + QStringLiteral("\n现在就做一次数据备份吗?")))
        Guarded(*ctx.dialogs, parent, [&] { OpenBackup(ctx, parent); });
}
