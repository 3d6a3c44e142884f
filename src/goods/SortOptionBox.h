#pragma once

class QComboBox;

// Puts the six sort option captions into a drop-down list and selects the first.
void AddSortOptions(QComboBox* box);
