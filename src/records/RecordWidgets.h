#pragma once

#include <QString>
#include <optional>

class QDateEdit;
class QGroupBox;
class QPushButton;
class QVariant;
class QWidget;
class ResultGrid;
class ResultSet;

// What the record windows share: a date picker on today, the "搜" button, and the grid's
// value under a cell.
QDateEdit* DatePicker(QWidget* parent, const QString& name);
QPushButton* SearchButton(QWidget* parent, const QString& name);
QVariant GridValue(const ResultGrid& grid, int row, int column);
// The records the grid holds, less those deleted from it since it was filled.
const ResultSet& GridResult(const ResultGrid& grid);
// The record number in the first cell of the current row; none when the row holds no record.
std::optional<qint64> CurrentKey(const ResultGrid& grid);
