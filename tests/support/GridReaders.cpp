/*
 * Turns the cell texts of a grid into string lists that a test can compare whole; row 0 is the
 * header, so the column readers and the search start at row 1.
 */
#include "GridReaders.h"

#include "ResultGrid.h"

QStringList GridColumn(const ResultGrid& grid, int column)
{
    QStringList out;
    for (int r = 1; r < grid.rows(); ++r)
        out << grid.cellText(r, column);
    return out;
}

QStringList RecordColumn(const ResultGrid& grid, int column)
{
    QStringList out;
    // An empty first cell marks a row without a record, so an empty list gives no entries here.
    for (int r = 1; r < grid.rows(); ++r)
        if (!grid.cellText(r, 0).isEmpty())
            out << grid.cellText(r, column);
    return out;
}

QStringList GridRowCells(const ResultGrid& grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid.columns(); ++c)
        out << grid.cellText(row, c);
    return out;
}

QStringList GridLines(const ResultGrid& grid)
{
    QStringList lines;
    for (int r = 0; r < grid.rows(); ++r)
        lines << GridRowCells(grid, r).join(u'|');
    return lines;
}

int GridRowOf(const ResultGrid& grid, int column, const QString& text)
{
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.cellText(r, column) == text)
            return r;
    return -1;
}
