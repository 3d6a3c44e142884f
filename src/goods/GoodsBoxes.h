#pragma once

#include "ParameterLists.h"

#include <array>

class Database;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

// Fills a drop-down list with the values of one parameter list, nothing selected.
void FillParameterList(QComboBox* box, const Database& db, ParameterList list);

// The eight goods boxes the new goods entry and the detail editor share, made and laid out
// alike. The windows inherit them, so the boxes keep their names as members.
struct GoodsBoxes {
    std::array<QComboBox*, 3> cmb{}; // category, unit, brand: cmb(0) to cmb(2)
    QLineEdit* txthNo = nullptr;
    QLineEdit* txthGuige = nullptr;
    QLineEdit* txthName = nullptr;
    QLineEdit* txthNum = nullptr;
    QLineEdit* txtRukujia = nullptr;

    // The boxes in reading order, which is also the Tab order, in the frame "主要信息".
    QGroupBox* makeGoodsBoxes(QWidget* window);
    // The three lists from their tables.
    void fillGoodsLists(const Database& db);
    void clearGoodsBoxes();
};

// The search frame the goods query and the upkeep list share: the column to search,
// the text, search and all records. Inherited like GoodsBoxes.
struct GoodsSearchBoxes {
    QComboBox* cmbCha = nullptr;
    QLineEdit* txtCha = nullptr;
    QPushButton* cmdcha = nullptr;
    QPushButton* cmdQuan = nullptr;

    // The frame "搜索条件" (Frame1) with the four controls in a line.
    QGroupBox* makeGoodsSearch(QWidget* window);
};
