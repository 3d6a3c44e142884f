/*
 * Fills drop-downs from SortOptions and turns a selection back into a column, which works because
 * items are added in table order.
 */
#include "SortOptionBox.h"

#include "SortOptions.h"

#include <QComboBox>
#include <algorithm>

void AddSortOptions(QComboBox* box)
{
    for (const SortOption& option : SortOptions)
        box->addItem(option.caption);
    box->setCurrentIndex(0);
}

QComboBox* SortOptionList(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false);
    AddSortOptions(box);
    return box;
}

const QString& SelectedColumn(const QComboBox* box)
{
    // An empty selection is index -1, which max raises to 0, giving hNo.
    return SortOptions.at(size_t(std::max(box->currentIndex(), 0))).column;
}
