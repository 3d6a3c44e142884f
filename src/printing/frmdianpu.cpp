/*
 * Edits the shop's details and this computer's printer settings in one window. firstShow() fills
 * the boxes from two places, the database for the details and the settings file for the printers,
 * and save() writes each half back to where it came from. typedDetails() gathers the text boxes
 * for save() and for the test receipt alike, so a test shows the details as they would be stored.
 * The receipt printer chosen decides whether printing after checkout can be ticked.
 */
#include "frmdianpu.h"

#include "AppContext.h"
#include "EntryChecks.h"
#include "PrinterBoxes.h"
#include "PrinterChoice.h"
#include "Receipt.h"
#include "ShopDetails.h"
#include "Spooler.h"
#include "Text.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// QLineEdit applies the maximum length to text set by code as well as to typing, so a stored value
// is held to the same limit as a typed one.
QLineEdit* limitedBox(QWidget* parent, const QString& name, int length)
{
    QLineEdit* box = NamedTextBox(parent, name);
    box->setMaxLength(length);
    box->setMinimumWidth(320);
    return box;
}

// The values go in by position, so the order must stay name, address, telephone, footer; two
// swapped boxes would still compile.
ShopDetails typedDetails(const QLineEdit* name, const QLineEdit* address, const QLineEdit* phone, const QLineEdit* footer)
{
    return {TrimBlanks(name->text()), TrimBlanks(address->text()), TrimBlanks(phone->text()), TrimBlanks(footer->text())};
}

Receipt testReceipt(const ShopDetails& shop, const QString& operatorName)
{
    Receipt r;
    r.shop = shop;
    r.heading = QStringLiteral("测试小票");
    r.ticketNo = QStringLiteral("TEST-0001");
    r.time = QDateTime::currentDateTime();
    r.operatorName = operatorName;
    // The figures agree with one another: the single line's 90 is the total and the amount due,
    // and 100 paid against it leaves 10 change.
    r.lines = {{QStringLiteral("测试货品"), QStringLiteral("均码"), 2, 50, 10, 90}};
    r.total = r.due = 90;
    r.payment = QStringLiteral("现金");
    r.paid = 100;
    r.change = 10;
    return r;
}

} // namespace

frmdianpu::frmdianpu(AppContext& ctx, QWidget* parent)
    : ShopDialog(ctx, QStringLiteral("frmdianpu"), QStringLiteral("店铺信息"), parent)
{
    QGroupBox* Frame1 = NamedFrame(this, QStringLiteral("Frame1"), QStringLiteral("店铺资料 (印在小票和标签上)"));
    txtMingcheng = limitedBox(Frame1, QStringLiteral("txtMingcheng"), ShopNameLength);
    txtDizhi = limitedBox(Frame1, QStringLiteral("txtDizhi"), ShopAddressLength);
    txtDianhua = limitedBox(Frame1, QStringLiteral("txtDianhua"), ShopTelephoneLength);
    txtYejiao = limitedBox(Frame1, QStringLiteral("txtYejiao"), ShopFooterLength);
    auto* details = new QGridLayout(Frame1);
    AddLabelledBox(details, 0, 0, "Label1", "店铺名称:", txtMingcheng);
    AddLabelledBox(details, 1, 0, "Label2", "地址:", txtDizhi);
    AddLabelledBox(details, 2, 0, "Label3", "电话:", txtDianhua);
    AddLabelledBox(details, 3, 0, "Label4", "小票页脚:", txtYejiao);

    QGroupBox* Frame2 = NamedFrame(this, QStringLiteral("Frame2"), QStringLiteral("本机的打印机"));
    cmbXiaopiao = PrinterList(Frame2, QStringLiteral("cmbXiaopiao"));
    cmbZhikuan = new QComboBox(Frame2);
    cmbZhikuan->setObjectName(QStringLiteral("cmbZhikuan"));
    // The width travels as item data, apart from the text shown: firstShow() finds the item by
    // that number, and save() and printTestReceipt() read it back.
    cmbZhikuan->addItem(QStringLiteral("58 mm"), 58);
    cmbZhikuan->addItem(QStringLiteral("80 mm"), 80);
    chkDayin = new QCheckBox(QStringLiteral("结账后打印小票"), Frame2);
    chkDayin->setObjectName(QStringLiteral("chkDayin"));
    cmbBiaoqian = PrinterList(Frame2, QStringLiteral("cmbBiaoqian"));
    cmbChicun = LabelSizeList(Frame2, QStringLiteral("cmbChicun"));
    chkA4 = new QCheckBox(QStringLiteral("用 A4 纸整张打印标签 (办公打印机)"), Frame2);
    chkA4->setObjectName(QStringLiteral("chkA4"));
    auto* printers = new QGridLayout(Frame2);
    AddLabelledBox(printers, 0, 0, "Label5", "小票打印机:", cmbXiaopiao);
    AddLabelledBox(printers, 1, 0, "Label6", "小票纸宽:", cmbZhikuan);
    printers->addWidget(chkDayin, 2, 1);
    AddLabelledBox(printers, 3, 0, "Label7", "标签打印机:", cmbBiaoqian);
    AddLabelledBox(printers, 4, 0, "Label8", "标签尺寸:", cmbChicun);
    printers->addWidget(chkA4, 5, 1);

    cmdSave = NamedButton(this, QStringLiteral("cmdSave"), QStringLiteral("保存(&S)"));
    cmdTest = NamedButton(this, QStringLiteral("cmdTest"), QStringLiteral("打印测试小票(&T)"));
    cmdClose = NamedButton(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdTest);
    buttons->addWidget(cmdClose);
    auto* window = new QVBoxLayout(this);
    window->addWidget(Frame1);
    window->addWidget(Frame2);
    window->addLayout(buttons);
    window->setSizeConstraint(QLayout::SetFixedSize);

    onClick(cmdSave, [this] { save(); });
    onClick(cmdTest, [this] { printTestReceipt(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    connect(cmbXiaopiao, &QComboBox::currentIndexChanged, this, [this] { receiptPrinterChosen(); });
    enterMovesTo(txtMingcheng, txtDizhi);
    enterMovesTo(txtDizhi, txtDianhua);
    enterMovesTo(txtDianhua, txtYejiao);
    enterMovesTo(txtYejiao, cmdSave);
}

void frmdianpu::firstShow()
{
    const ShopDetails d = ReadShopDetails(ctx_.database());
    txtMingcheng->setText(d.name);
    txtDizhi->setText(d.address);
    txtDianhua->setText(d.telephone);
    txtYejiao->setText(d.footer);
    const PrinterChoice c = PrinterChoice::load(ctx_.settingsFilePath());
    FillPrinterList(cmbXiaopiao, c.receiptPrinter);
    cmbZhikuan->setCurrentIndex(cmbZhikuan->findData(c.receiptWidthMm));
    chkDayin->setChecked(c.printAfterCheckout);
    // Called outright because the box signals only when its index changes, which filling the list
    // need not bring about. It has to follow the setChecked() above, so that a stored tick without
    // a printer is cleared.
    receiptPrinterChosen();
    FillPrinterList(cmbBiaoqian, c.labelPrinter);
    ShowLabelSize(cmbChicun, c.labelSize);
    chkA4->setChecked(c.labelsOnSheet);
}

// Printing after each checkout needs a printer to print on.
void frmdianpu::receiptPrinterChosen()
{
    const bool chosen = !ChosenPrinter(cmbXiaopiao).isEmpty();
    chkDayin->setEnabled(chosen);
    // Disabling alone would not do, since save() reads isChecked() whether or not the box is
    // enabled. Picking a printer again enables the box but does not bring the tick back.
    if (!chosen)
        chkDayin->setChecked(false);
}

void frmdianpu::save()
{
    // Checked before the first write, so a refused size leaves both the database and the settings
    // file as they were.
    const QString size = ChosenLabelSize(cmbChicun);
    if (!PassesChecks(*ctx_.dialogs, this,
                      {{!size.isEmpty(), QStringLiteral("标签尺寸不正确! 请选择一种, 或按 宽x高 (毫米) 输入, 例如 45x25。"),
                        cmbChicun}}))
        return;
    SaveShopDetails(ctx_.database(), typedDetails(txtMingcheng, txtDizhi, txtDianhua, txtYejiao));
    // Loaded afresh and changed field by field, so anything in it that this window does not set is
    // saved back as it was.
    PrinterChoice c = PrinterChoice::load(ctx_.settingsFilePath());
    c.receiptPrinter = ChosenPrinter(cmbXiaopiao);
    c.receiptWidthMm = cmbZhikuan->currentData().toInt();
    c.printAfterCheckout = chkDayin->isChecked();
    c.labelPrinter = ChosenPrinter(cmbBiaoqian);
    c.labelSize = size;
    c.labelsOnSheet = chkA4->isChecked();
    c.save(ctx_.settingsFilePath());
    Notice(*ctx_.dialogs, this, QStringLiteral("保存成功!"));
}

void frmdianpu::printTestReceipt()
{
    // Details, printer and paper width come from the boxes as they stand, so settings can be tried
    // before they are saved.
    const Receipt r = testReceipt(typedDetails(txtMingcheng, txtDizhi, txtDianhua, txtYejiao), ctx_.session.operatorName);
    CurrentSpooler().send(ChosenPrinter(cmbXiaopiao), ReceiptPrintout(r, cmbZhikuan->currentData().toInt()));
    Notice(*ctx_.dialogs, this, QStringLiteral("测试小票已送到打印机 \"%1\"。").arg(ChosenPrinter(cmbXiaopiao)));
}

void OpenShopDetails(AppContext& ctx, QWidget* parent)
{
    // exec() returns once the window is closed, and the window ends with this scope, so the next
    // opening reads the stored values again.
    frmdianpu window(ctx, parent);
    window.exec();
}
