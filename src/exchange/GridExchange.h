#pragma once

#include "SheetFiles.h"

class QWidget;
class ResultGrid;
struct AppContext;

// While it lives, every result grid made gets the right-click menu "导出为 Excel…",
// "导出为 CSV…" and "复制" (also Ctrl+C), working on ctx's shop, and so do figures a window
// offers (OfferFigures: a chart's). The program keeps one from before its first window to
// its end.
class GridExchange {
public:
    explicit GridExchange(AppContext& ctx);
    ~GridExchange();
    GridExchange(const GridExchange&) = delete;
    GridExchange& operator=(const GridExchange&) = delete;
};

// Writes the list grid shows into a file the operator names, as format, reading the list's
// statement again as it comes (the list as it was handed over, when it had none). True
// when the file was written; a failure throws.
bool ExportGrid(AppContext& ctx, const ResultGrid& grid, SheetFormat format);

// The same for any list: rows read as they come, into a file named after window's title.
bool ExportRows(AppContext& ctx, QWidget* window, const RowReader& rows, SheetFormat format);

// Puts the selected records (or the current one) on the clipboard, tab-separated.
void CopyGridSelection(const ResultGrid& grid);
