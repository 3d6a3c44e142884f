#pragma once

#include <QString>
#include <array>

// One goods search and sort choice: the caption shown and the Huopin column behind it.
struct SortOption {
    QString caption;
    QString column;
};

// The six choices, in list order, so a drop-down's selected index is a row here.
// Written once by FillSortOptions at start-up, read-only afterwards.
extern std::array<SortOption, 6> SortOptions;

void FillSortOptions();
