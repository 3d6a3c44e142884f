#pragma once

#include <QString>
#include <QStringList>

class ResultGrid;

// A grid read as the operator reads it, through the texts its cells show.

// One column down the rows below the header, the blank row of an empty list included.
QStringList GridColumn(const ResultGrid& grid, int column);
// The same for the rows that hold a record (a key in the first cell) only.
QStringList RecordColumn(const ResultGrid& grid, int column);
// One row's cells, left to right.
QStringList GridRowCells(const ResultGrid& grid, int row);
// Every row, the header row first, its cells joined by "|".
QStringList GridLines(const ResultGrid& grid);
// The first row below the header whose column shows text; -1 when none does.
int GridRowOf(const ResultGrid& grid, int column, const QString& text);
