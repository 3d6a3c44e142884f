/*
 * Creates the goods entry boxes and the search controls as members of the windows that inherit
 * these structs, and loads the entry lists from the parameter tables. A window calls the make
 * method first, since filling and clearing go through the pointers it stores. The position in cmb
 * links the box, its label and its parameter list.
 */
#include "GoodsBoxes.h"

#include "SortOptionBox.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void FillParameterList(QComboBox* box, const Database& db, ParameterList list)
{
    box->clear();
    box->addItems(ParameterValues(db, list));
    // Adding items to an empty combo box makes the first one current. Index -1 undoes that, so no
    // value is entered that the operator did not pick.
    box->setCurrentIndex(-1);
}

QGroupBox* GoodsBoxes::makeGoodsBoxes(QWidget* window)
{
    QGroupBox* Frame1 = NamedFrame(window, QStringLiteral("Frame1"), QStringLiteral("主要信息"));
    // Qt's default Tab chain follows the order in which widgets are created, so moving one of
    // these lines changes where Tab goes even if the grid below stays the same.
    cmb[0] = NamedEditableList(Frame1, QStringLiteral("cmb(0)"));
    txthNo = NamedTextBox(Frame1, QStringLiteral("txthNo"));
    txthGuige = NamedTextBox(Frame1, QStringLiteral("txthGuige"));
    cmb[1] = NamedEditableList(Frame1, QStringLiteral("cmb(1)"));
    txthName = NamedTextBox(Frame1, QStringLiteral("txthName"));
    cmb[2] = NamedEditableList(Frame1, QStringLiteral("cmb(2)"));
    txthNum = NamedTextBox(Frame1, QStringLiteral("txthNum"));
    txtRukujia = NamedTextBox(Frame1, QStringLiteral("txtRukujia"));

    auto* fields = new QGridLayout(Frame1);
    AddLabelledBox(fields, 0, 0, "Label1", "货品类别:", cmb[0]);
    AddLabelledBox(fields, 0, 1, "Label2", "货品编码:", txthNo);
    AddLabelledBox(fields, 1, 0, "Label3", "货品规格:", txthGuige);
    AddLabelledBox(fields, 1, 1, "Label4", "货品单位:", cmb[1]);
    AddLabelledBox(fields, 2, 0, "Label5", "货品名称:", txthName);
    AddLabelledBox(fields, 2, 1, "Label6", "货品品牌:", cmb[2]);
    AddLabelledBox(fields, 3, 0, "Label7", "货品数量:", txthNum);
    AddLabelledBox(fields, 3, 1, "Label8", "入库价:", txtRukujia);
    fields->setColumnMinimumWidth(1, 170);
    fields->setColumnMinimumWidth(3, 170);
    return Frame1;
}

void GoodsBoxes::fillGoodsLists(const Database& db)
{
    // Must keep the order of cmb: lists[1] is Unit because cmb[1] is the unit box. A swap would
    // still compile and offer the wrong values.
    const ParameterList lists[] = {ParameterList::Category, ParameterList::Unit, ParameterList::Brand};
    for (size_t i = 0; i < cmb.size(); ++i)
        FillParameterList(cmb[i], db, lists[i]);
}

void GoodsBoxes::clearGoodsBoxes()
{
    for (QComboBox* box : cmb) {
        box->setCurrentIndex(-1);
        // The lists are editable, so their text may be something typed that is no item. Selection
        // and text both go; the items stay for the next entry.
        box->clearEditText();
    }
    for (QLineEdit* box : {txthNo, txthGuige, txthName, txthNum, txtRukujia})
        box->clear();
}

QGroupBox* GoodsSearchBoxes::makeGoodsSearch(QWidget* window)
{
    QGroupBox* Frame1 = NamedFrame(window, QStringLiteral("Frame1"), QStringLiteral("搜索条件"));
    cmbCha = SortOptionList(Frame1, QStringLiteral("cmbCha"));
    txtCha = NamedTextBox(Frame1, QStringLiteral("txtCha"));
    txtCha->setMinimumWidth(200);
    cmdcha = NamedButton(Frame1, QStringLiteral("cmdcha"), QStringLiteral("查找(&S)"));
    cmdQuan = NamedButton(Frame1, QStringLiteral("cmdQuan"), QStringLiteral("全部记录(&A)"));
    auto* searchLine = new QHBoxLayout(Frame1);
    searchLine->addWidget(cmbCha);
    searchLine->addWidget(txtCha, 1);
    searchLine->addWidget(cmdcha);
    searchLine->addWidget(cmdQuan);
    return Frame1;
}
