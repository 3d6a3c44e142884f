/*
 * Lets the user gather goods into a list of shelf labels, each with its price and number of
 * copies, and preview or print them. Goods come from a search grid one at a time or from a whole
 * day's purchases, and both ways end in addLine, which looks the price up. The list table is the
 * only store of what will be printed: labels() reads it back and checkedPrintout() lays it out.
 * Preview can lead on to print, and a print that went through saves its printer, size and sheet
 * choice, which the window loads when it first opens.
 */
#include "frmbiaoqian.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "GoodsQueries.h"
#include "LabelGoods.h"
#include "PrinterBoxes.h"
#include "PrinterChoice.h"
#include "Receipt.h"
#include "RetailPrice.h"
#include "ResultGrid.h"
#include "ShopDetails.h"
#include "SortOptionBox.h"
#include "Spooler.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Columns of the goods grid (GoodsGridColumns) and of the label list.
constexpr int gridNo = 2;
constexpr int gridName = 3;
constexpr int gridSpec = 4;
// The order matches the header texts given to tblBiaoqian, and its five values match the table's
// five columns. A new column needs a change in all three places.
enum LabelColumn { colNo, colName, colSpec, colPrice, colCopies };

// Shared by the spin box's range and by the count taken from purchases, so neither can ask for
// more.
constexpr int mostCopies = 9999;

} // namespace

// Builds the widgets first and wires them last, because the handlers use the members assigned
// above them.
frmbiaoqian::frmbiaoqian(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmbiaoqian"), QStringLiteral("打印标签"), parent)
{
    QGroupBox* Frame1 = makeGoodsSearch(this);
    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("按进货日期加入"));
    dtJinhuo = new QDateEdit(QDate::currentDate(), Frame2);
    dtJinhuo->setObjectName(QStringLiteral("dtJinhuo"));
    dtJinhuo->setCalendarPopup(true);
    dtJinhuo->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cmdJinhuo = NamedButton(Frame2, QStringLiteral("cmdJinhuo"), QStringLiteral("加入当天进货(&J)"));
    auto* purchaseLine = new QHBoxLayout(Frame2);
    purchaseLine->addWidget(dtJinhuo);
    purchaseLine->addWidget(cmdJinhuo);

    Grid1 = new ResultGrid(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setMinimumSize(760, 200);
    cmdJia = NamedButton(this, QStringLiteral("cmdJia"), QStringLiteral("加入标签(&G)"));

    QGroupBox* Frame3 = NamedFrame(this, QStringLiteral("Frame3"), QStringLiteral("要打印的标签"));
    tblBiaoqian = new QTableWidget(0, 5, Frame3);
    tblBiaoqian->setObjectName(QStringLiteral("tblBiaoqian"));
    tblBiaoqian->setHorizontalHeaderLabels({QStringLiteral("货品编号"), QStringLiteral("货品名称"), QStringLiteral("货品规格"),
                                            QStringLiteral("零售价"), QStringLiteral("张数")});
    tblBiaoqian->horizontalHeader()->setStretchLastSection(true);
    tblBiaoqian->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Locks the text cells only. The copies stay editable because they sit in a spin box placed
    // over the cell, which edit triggers do not affect.
    tblBiaoqian->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblBiaoqian->setMinimumHeight(180);
    cmdShan = NamedButton(Frame3, QStringLiteral("cmdShan"), QStringLiteral("删除行(&D)"));
    cmdQing = NamedButton(Frame3, QStringLiteral("cmdQing"), QStringLiteral("清空(&Q)"));
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(cmdShan);
    listButtons->addWidget(cmdQing);
    listButtons->addStretch();
    auto* listBox = new QHBoxLayout(Frame3);
    listBox->addWidget(tblBiaoqian, 1);
    listBox->addLayout(listButtons);

    QGroupBox* Frame4 = NamedFrame(this, QStringLiteral("Frame4"), QStringLiteral("打印"));
    cmbDayinji = PrinterList(Frame4, QStringLiteral("cmbDayinji"));
    cmbChicun = LabelSizeList(Frame4, QStringLiteral("cmbChicun"));
    chkA4 = new QCheckBox(QStringLiteral("A4 整张"), Frame4);
    chkA4->setObjectName(QStringLiteral("chkA4"));
    auto* printLine = new QGridLayout(Frame4);
    AddLabelledBox(printLine, 0, 0, "Label1", "打印机:", cmbDayinji);
    AddLabelledBox(printLine, 0, 1, "Label2", "标签尺寸:", cmbChicun);
    printLine->addWidget(chkA4, 0, 4);

    cmdYulan = NamedButton(this, QStringLiteral("cmdYulan"), QStringLiteral("预览(&V)"));
    cmdDayin = NamedButton(this, QStringLiteral("cmdDayin"), QStringLiteral("打印(&P)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));

    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addWidget(Frame2);
    auto* gridLine = new QHBoxLayout;
    gridLine->addWidget(Grid1, 1);
    gridLine->addWidget(cmdJia, 0, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdYulan);
    buttons->addWidget(cmdDayin);
    buttons->addWidget(cmdClose);
    auto* window = new QVBoxLayout(this);
    window->addLayout(top);
    window->addLayout(gridLine);
    window->addWidget(Frame3);
    window->addWidget(Frame4);
    window->addLayout(buttons);

    onClick(cmdcha, [this] { search(); });
    onClick(cmdQuan, [this] { showAll(); });
    onEnter(cmbCha, [this] { txtCha->setFocus(); });
    onEnterIfFilled(txtCha, [this] { search(); });
    onClick(cmdJia, [this] { addCurrentGoods(); });
    connect(Grid1, &ResultGrid::rowDoubleClicked, this, [this] { guard([this] { addCurrentGoods(); }); });
    onClick(cmdJinhuo, [this] { addPurchases(); });
    onClick(cmdShan, [this] { removeLine(); });
    onClick(cmdQing, [this] { clearLines(); });
    onClick(cmdYulan, [this] { preview(); });
    onClick(cmdDayin, [this] { print(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
}

// Takes up the printer, label size and sheet choice that print() saved after the last successful
// job.
void frmbiaoqian::firstShow()
{
    LoadGrid(*Grid1, [this] { return EmptyGoods(ctx_.database()); });
    const PrinterChoice c = PrinterChoice::load(ctx_.settingsFilePath());
    FillPrinterList(cmbDayinji, c.labelPrinter);
    ShowLabelSize(cmbChicun, c.labelSize);
    chkA4->setChecked(c.labelsOnSheet);
}

void frmbiaoqian::search()
{
    const QString column = SelectedColumn(cmbCha);
    const QString text = TrimBlanks(txtCha->text());
    LoadGrid(*Grid1, [&] { return SearchGoods(ctx_.database(), column, text); });
}

void frmbiaoqian::showAll()
{
    LoadGrid(*Grid1, [this] { return AllGoods(ctx_.database()); });
}

// Appends a row without looking for the same goods further up, so goods added twice have two rows,
// each with its own count. Every column must be filled here, since labels() reads each cell
// without testing for a missing one.
void frmbiaoqian::addLine(const QString& goodsNo, const QString& name, const QString& spec, int copies)
{
    const int row = tblBiaoqian->rowCount();
    tblBiaoqian->insertRow(row);
    tblBiaoqian->setItem(row, colNo, new QTableWidgetItem(goodsNo));
    tblBiaoqian->setItem(row, colName, new QTableWidgetItem(name));
    tblBiaoqian->setItem(row, colSpec, new QTableWidgetItem(spec));
    // The price the counter sells at; a goods without one gets a label without a price.
    const std::optional<double> price = RetailPrice(ctx_.database(), goodsNo);
    auto* priceItem = new QTableWidgetItem(price ? YuanText(*price) : QStringLiteral("(无零售价)"));
    // The number itself is kept beside the displayed text, so labels() need not parse the text
    // back. Without a price the role stays unset, and that is how labels() recognises such a row.
    if (price)
        priceItem->setData(Qt::UserRole, *price);
    priceItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tblBiaoqian->setItem(row, colPrice, priceItem);
    auto* count = new QSpinBox(tblBiaoqian);
    count->setObjectName(QStringLiteral("copies%1").arg(row));
    count->setRange(1, mostCopies);
    // Brings the requested count into range: 0 becomes 1 and 12000 becomes 9999.
    count->setValue(std::clamp(copies, 1, mostCopies));
    // The table takes ownership of the spin box and deletes it along with its row.
    tblBiaoqian->setCellWidget(row, colCopies, count);
    // The new row becomes the current one, so the delete button pressed next removes the line just
    // added.
    tblBiaoqian->setCurrentCell(row, colNo);
}

void frmbiaoqian::addCurrentGoods()
{
    // Read ahead of the check but used only once the check has passed.
    const int row = Grid1->currentRow();
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{CurrentKey(*Grid1).has_value(), QStringLiteral("请先查找并选中要打印标签的货品!"), txtCha}}))
        return;
    addLine(GridValue(*Grid1, row, gridNo).toString(), GridValue(*Grid1, row, gridName).toString(),
            GridValue(*Grid1, row, gridSpec).toString(), 1);
}

void frmbiaoqian::addPurchases()
{
    const std::vector<LabelGoods> bought = PurchasedOnDay(ctx_.database(), dtJinhuo->date());
    if (!PassesChecks(*ctx_.dialogs, this, {{!bought.empty(), QStringLiteral("这一天没有进货记录!"), dtJinhuo}}))
        return;
    // A piece of a fraction (2.5 metres of cloth) still needs its label.
    for (const LabelGoods& g : bought)
        addLine(g.goodsNo, g.name, g.spec, g.quantity > 0 ? int(std::min<double>(std::ceil(g.quantity), mostCopies)) : 1);
}

void frmbiaoqian::removeLine()
{
    // The current row is -1 when the table has none, for instance when the list is empty.
    if (tblBiaoqian->currentRow() >= 0)
        tblBiaoqian->removeRow(tblBiaoqian->currentRow());
}

void frmbiaoqian::clearLines()
{
    // Dropping the rows keeps the column headers, which clear() would remove too.
    tblBiaoqian->setRowCount(0);
}

std::vector<GoodsLabel> frmbiaoqian::labels() const
{
    std::vector<GoodsLabel> out;
    for (int row = 0; row < tblBiaoqian->rowCount(); ++row) {
        // The cast relies on addLine, which puts a QSpinBox in this column of every row.
        const auto* count = static_cast<QSpinBox*>(tblBiaoqian->cellWidget(row, colCopies));
        const QVariant price = tblBiaoqian->item(row, colPrice)->data(Qt::UserRole);
        out.push_back({tblBiaoqian->item(row, colNo)->text(), tblBiaoqian->item(row, colName)->text(),
                       tblBiaoqian->item(row, colSpec)->text(),
                       price.isValid() ? std::optional<double>(price.toDouble()) : std::nullopt, count->value()});
    }
    return out;
}

// The shared gate of preview() and print(): nullopt means a check failed and nothing may be
// printed. The size is dereferenced only after the checks, as parse gives nothing for text it
// cannot read.
std::optional<Printout> frmbiaoqian::checkedPrintout()
{
    const std::optional<LabelSize> size = LabelSize::parse(ChosenLabelSize(cmbChicun));
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{tblBiaoqian->rowCount() > 0, QStringLiteral("请先加入要打印标签的货品!"), txtCha},
                       {size.has_value(), QStringLiteral("标签尺寸不正确! 请选择一种, 或按 宽x高 (毫米) 输入, 例如 45x25。"),
                        cmbChicun}}))
        return std::nullopt;
    // The shop's name is read anew for each printout, and is empty while no details were saved.
    return LabelsPrintout(ReadShopDetails(ctx_.database()).name, labels(), *size, chkA4->isChecked());
}

void frmbiaoqian::preview()
{
    const std::optional<Printout> p = checkedPrintout();
    // When the preview returns true, print() checks and lays out the list again instead of reusing
    // this printout.
    if (p && ctx_.dialogs->preview(this, QStringLiteral("标签预览"), [&](QPrinter& printer) { PaintPrintout(printer, *p); }))
        print();
}

// send() throws PrintFailure when the job is not accepted, which skips everything after it: the
// choices are not saved and no success notice appears.
void frmbiaoqian::print()
{
    const std::optional<Printout> p = checkedPrintout();
    if (!p)
        return;
    const QString printer = ChosenPrinter(cmbDayinji);
    {
        // The inner block ends the progress display before the closing notice is shown.
        const auto progress = ctx_.dialogs->progress(
            this, {QStringLiteral("打印标签"), QStringLiteral("正在排版并发送 %1 页标签, 请稍候…").arg(p->pages)});
        CurrentSpooler().send(printer, *p, [&] { progress->step(); });
    }
    // What was printed with is what the next labels start from.
    PrinterChoice c = PrinterChoice::load(ctx_.settingsFilePath());
    // Only the label fields change on a freshly loaded choice, so whatever else the settings hold
    // is written back as it was.
    c.labelPrinter = printer;
    c.labelSize = ChosenLabelSize(cmbChicun);
    c.labelsOnSheet = chkA4->isChecked();
    c.save(ctx_.settingsFilePath());
    Notice(*ctx_.dialogs, this, QStringLiteral("%1 页标签已送到打印机 \"%2\"。").arg(p->pages).arg(printer));
}

// The window runs modally and lives on the stack, so its label list is gone once it closes.
void OpenGoodsLabels(AppContext& ctx, QWidget* parent)
{
    frmbiaoqian window(ctx, parent);
    window.exec();
}
