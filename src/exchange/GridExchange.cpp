/*
 * Adds export and copy entries to the right-click menus of result grids and figure widgets, and
 * carries them out. The GridExchange constructor registers two callbacks that add the actions; a
 * triggered action runs its handler through Guarded. Exports end in ExportRows, which asks for a
 * path, streams a RowReader into WriteSheetFile with a progress display and reports the result.
 * Copies build rows of CopiedCell for TabSeparated instead. Callbacks and actions hold ctx by
 * reference, so it must outlive them.
 */
#include "GridExchange.h"

#include "AppContext.h"
#include "CsvSheet.h"
#include "Guard.h"
#include "Hourglass.h"
#include "HtmlExport.h"
#include "ResultGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QItemSelectionModel>
#include <algorithm>
#include <utility>

namespace {

// window must not be null. One titled "Stock" is offered Stock.xlsx or Stock.csv in ctx.folder,
// one without a title Export.xlsx or Export.csv.
FileDialogSpec sheetDialog(const AppContext& ctx, const QWidget* window, SheetFormat format)
{
    // The window's title names the list; the shop's folder is offered, as for the HTML export.
    const QString name = window->windowTitle().isEmpty() ? QStringLiteral("Export") : window->windowTitle();
    if (format == SheetFormat::Xlsx)
        return {QStringLiteral("导出为 Excel 文件"), QDir(ctx.folder).filePath(name + QStringLiteral(".xlsx")),
                QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx")};
    return {QStringLiteral("导出为 CSV 文件"), QDir(ctx.folder).filePath(name + QStringLiteral(".csv")),
            QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv")};
}

RowReader gridRows(const AppContext& ctx, const ResultGrid& grid)
{
    // With a statement the query runs again, so the file can differ from what the grid shows if
    // the data has changed since.
    if (const auto& statement = grid.statement())
        return QueryRows(ctx.database(), statement->sql, statement->params);
    return ResultRows(GridResult(grid));
}

QString writtenText(const QString& path, const SheetOutcome& outcome)
{
    QString text = QStringLiteral("已导出 %1 条记录到 %2").arg(outcome.records).arg(QDir::toNativeSeparators(path));
    // Only writeXlsx fills cutTexts, so a CSV export never gets this line.
    if (outcome.cutTexts > 0)
        text += QStringLiteral("\n其中 %1 格文字超过 Excel 一格能存的 32767 个字符, 已截断; 导出为 CSV 可保留全文。")
                    .arg(outcome.cutTexts);
    return text;
}

// The records the operator selected, in the grid's order; the current one when none is.
QList<int> chosenRecords(const ResultGrid& grid)
{
    QList<int> records;
    for (const QModelIndex& index : grid.selectionModel()->selectedRows())
        records << index.row();
    // currentRow() counts from 1 and records from 0: current row 3 gives record 2, and a value
    // below 1 gives none.
    if (records.isEmpty() && grid.currentRow() >= 1)
        records << grid.currentRow() - 1;
    // The selection need not come in grid order, as lower rows may have been clicked first.
    std::sort(records.begin(), records.end());
    return records;
}

// The action is widget's child and widget is also the connection's context, so both go when the
// widget does and the handler is not called after that.
QAction* addEntry(QWidget& widget, const QString& caption, std::function<void()> handler, AppContext& ctx)
{
    auto* action = new QAction(caption, &widget);
    QObject::connect(action, &QAction::triggered, &widget,
                     [&widget, &ctx, handler = std::move(handler)] { Guarded(*ctx.dialogs, widget.window(), handler); });
    widget.addAction(action);
    return action;
}

// Every record of a list with its titles, for figures, where nothing is selected.
void copyWhole(const ResultSet& figures)
{
    QList<QList<CopiedCell>> rows;
    QList<CopiedCell> titles;
    // Titles go in as non-numbers, and are there even without records: 3 fields and 2 records give
    // 3 rows of 3 cells.
    for (const QString& name : figures.fieldNames())
        titles.append({name, false});
    rows << titles;
    for (int r = 0; r < figures.recordCount(); ++r) {
        QList<CopiedCell> cells;
        for (int c = 0; c < figures.fieldCount(); ++c)
            cells.append({figures.text(r, c), figures.isNumber(r, c)});
        rows << cells;
    }
    QApplication::clipboard()->setText(TabSeparated(rows));
}

} // namespace

GridExchange::GridExchange(AppContext& ctx)
{
    ResultGrid::setExtension([&ctx](ResultGrid& grid) {
        grid.setContextMenuPolicy(Qt::ActionsContextMenu);
        addEntry(grid, QStringLiteral("导出为 Excel…"), [&] { ExportGrid(ctx, grid, SheetFormat::Xlsx); }, ctx);
        addEntry(grid, QStringLiteral("导出为 CSV…"), [&] { ExportGrid(ctx, grid, SheetFormat::Csv); }, ctx);
        QAction* copy = addEntry(grid, QStringLiteral("复制"), [&] { CopyGridSelection(grid); }, ctx);
        copy->setShortcut(QKeySequence::Copy);
        // Ctrl+C answers only while this grid has the focus; with a window-wide context, two grids
        // in one window would make it ambiguous.
        copy->setShortcutContext(Qt::WidgetShortcut);
    });
    SetFiguresExtension([&ctx](QWidget& shownIn, std::function<ResultSet()> figures) {
        shownIn.setContextMenuPolicy(Qt::ActionsContextMenu);
        for (const SheetFormat format : {SheetFormat::Xlsx, SheetFormat::Csv})
            addEntry(shownIn, format == SheetFormat::Xlsx ? QStringLiteral("导出为 Excel…") : QStringLiteral("导出为 CSV…"),
                     [&ctx, &shownIn, figures, format] {
                         // Called at the click, so the export gets the figures of that moment, not
                         // those from when the menu was made.
                         const ResultSet list = figures();
                         ExportRows(ctx, shownIn.window(), ResultRows(list), format);
                     },
                     ctx);
        addEntry(shownIn, QStringLiteral("复制"), [figures] { copyWhole(figures()); }, ctx);
    });
}

GridExchange::~GridExchange()
{
    // Grids made from here on must not run a callback that refers to ctx.
    ResultGrid::setExtension({});
    SetFiguresExtension({});
}

bool ExportGrid(AppContext& ctx, const ResultGrid& grid, SheetFormat format)
{
    return ExportRows(ctx, grid.window(), gridRows(ctx, grid), format);
}

bool ExportRows(AppContext& ctx, QWidget* window, const RowReader& rows, SheetFormat format)
{
    const QString path = ctx.dialogs->saveFileName(window, sheetDialog(ctx, window, format));
    if (path.isEmpty())
        return false;
    Hourglass hourglass;
    // The inner scope ends progress before a notice is shown.
    const SheetOutcome outcome = [&] {
        ExportProgress progress(window);
        return WriteSheetFile(path, format, rows,
                              [&progress](qint64 records) { return progress.keepGoing(records); });
    }();
    hourglass.restore();
    if (!outcome.written) {
        Notice(*ctx.dialogs, window, QStringLiteral("导出已取消, 没有写入文件。"), NoticeTitle);
        return false;
    }
    Notice(*ctx.dialogs, window, writtenText(path, outcome), NoticeTitle);
    return true;
}

void CopyGridSelection(const ResultGrid& grid)
{
    const ResultSet& result = GridResult(grid);
    QList<QList<CopiedCell>> rows;
    for (const int r : chosenRecords(grid)) {
        if (r >= result.recordCount())
            continue; // the blank row of an empty list
        QList<CopiedCell> cells;
        for (int c = 0; c < result.fieldCount(); ++c)
            cells.append({result.text(r, c), result.isNumber(r, c)});
        rows << cells;
    }
    // With nothing to copy the clipboard keeps what it had.
    if (!rows.isEmpty())
        QApplication::clipboard()->setText(TabSeparated(rows));
}
