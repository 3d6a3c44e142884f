#include "HtmlExport.h"

#include "AppContext.h"
#include "Hourglass.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>

namespace {

FileDialogSpec exportDialog(const AppContext& ctx)
{
    // The folder with the file name in it: the dialog opens there with the name filled in.
    return {QStringLiteral("输出HTML文件至"), QDir(ctx.folder).filePath(QStringLiteral("Export.html")),
            QStringLiteral("Export Files(*.html)"), QStringLiteral("htm")};
}

bool cancelled(AppContext& ctx, QWidget* parent)
{
    QApplication::beep();
    Notice(*ctx.dialogs, parent, QStringLiteral("您取消了转成HTML文件的动作!"), NoticeTitle);
    return false;
}

} // namespace

bool ExportResultToHtml(AppContext& ctx, QWidget* parent, const RowReader& rows)
{
    const QString path = ctx.dialogs->saveFileName(parent, exportDialog(ctx));
    if (path.isEmpty())
        return cancelled(ctx, parent);

    // A failure goes on to the caller's guard; the hourglass is gone before it is shown.
    Hourglass hourglass;
    const HtmlOutcome outcome = [&] {
        ExportProgress progress(parent);
        return WriteHtmlFile(path, rows, [&progress](qint64 records) { return progress.keepGoing(records); });
    }();
    switch (outcome) {
    case HtmlOutcome::Cancelled:
        hourglass.restore();
        return cancelled(ctx, parent);
    case HtmlOutcome::NoRecords:
        hourglass.restore();
        ShowFailure(*ctx.dialogs, parent, QStringLiteral("没有可导出的记录。"));
        return false;
    case HtmlOutcome::Written:
        break;
    }
    Notice(*ctx.dialogs, parent, QStringLiteral("转成HTML文件成功!"), NoticeTitle);
    return true;
}

ExportProgress::ExportProgress(QWidget* parent, int showAfterMs) : parent_(parent), showAfterMs_(showAfterMs)
{
    started_.start();
}

ExportProgress::~ExportProgress()
{
    delete dialog_;
}

bool ExportProgress::keepGoing(qint64 records)
{
    // Looking at the clock once every so many records keeps this off the export's cost.
    if (records % 256 != 0)
        return true;
    if (!dialog_) {
        if (started_.elapsed() < showAfterMs_)
            return true;
        show();
    }
    if (lastUpdate_.elapsed() >= 100) {
        dialog_->setLabelText(QStringLiteral("正在导出… 已写入 %1 条记录").arg(records));
        QApplication::processEvents();
        lastUpdate_.start();
    }
    return !dialog_->wasCanceled();
}

void ExportProgress::show()
{
    dialog_ = new QProgressDialog(QStringLiteral("正在导出…"), QStringLiteral("取消"), 0, 0, parent_);
    dialog_->setObjectName(QStringLiteral("exportProgress"));
    dialog_->setWindowTitle(QStringLiteral("导出数据"));
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    // The hourglass would hide that the cancel button can be pressed.
    QApplication::changeOverrideCursor(Qt::BusyCursor);
    dialog_->show();
    QApplication::processEvents();
    lastUpdate_.start();
}
