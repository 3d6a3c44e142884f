#pragma once

#include "SheetFiles.h"

class QWidget;
class ResultGrid;
struct AppContext;

// While it lives, every result grid made gets the right-click menu "导出为 Excel…",
// "导出为 CSV…" and "复制" (also Ctrl+C), working on ctx's shop. The program keeps one
// from before its first window to its end.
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

// Puts the selected records (or the current one) on the clipboard, tab-separated.
void CopyGridSelection(const ResultGrid& grid);
