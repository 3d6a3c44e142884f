#include "SortOptionBox.h"

#include "SortOptions.h"

#include <QComboBox>

void AddSortOptions(QComboBox* box)
{
    for (const SortOption& option : SortOptions)
        box->addItem(option.caption);
    box->setCurrentIndex(0);
}
