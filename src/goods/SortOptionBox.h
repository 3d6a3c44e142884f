#pragma once

class QComboBox;

class QString;
class QWidget;

// Puts the six sort option captions into a drop-down list and selects the first.
void AddSortOptions(QComboBox* box);

// A drop-down list (no typing) of the six options, named for tests, the first selected.
QComboBox* SortOptionList(QWidget* parent, const QString& name);

// The goods column of the option selected in such a list.
const QString& SelectedColumn(const QComboBox* box);
