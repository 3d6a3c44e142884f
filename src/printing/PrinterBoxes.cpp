/*
 * Fills and reads the drop-down lists for printers and label sizes. Each item's data holds the
 * value the settings keep, apart from its caption, so callers pass settings text and never an
 * index.
 */
#include "PrinterBoxes.h"

#include "Labels.h"
#include "Spooler.h"

#include <QComboBox>

namespace {

QString sizeCaption(const LabelSize& s)
{
    return QStringLiteral("%1 × %2 mm").arg(s.widthMm).arg(s.heightMm);
}

} // namespace

QComboBox* PrinterList(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(220);
    return box;
}

void FillPrinterList(QComboBox* box, const QString& chosen)
{
    box->clear();
    box->addItem(QStringLiteral("(未选择)"), QString());
    for (const QString& name : PrinterNames())
        box->addItem(name, name);
    if (!chosen.isEmpty() && box->findData(chosen) < 0)
        box->addItem(chosen, chosen);
    // findData gives -1 for a value not in the list; max turns that into the first item, 未选择.
    box->setCurrentIndex(std::max(0, box->findData(chosen)));
}

QString ChosenPrinter(const QComboBox* box)
{
    return box->currentData().toString();
}

QComboBox* LabelSizeList(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Otherwise Enter would add the typed size to the list as an item without data.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const LabelSize& s : LabelSizes)
        box->addItem(sizeCaption(s), s.text());
    return box;
}

void ShowLabelSize(QComboBox* box, const QString& size)
{
    const int at = box->findData(size);
    if (at >= 0)
        box->setCurrentIndex(at);
    else
        box->setEditText(size);
}

QString ChosenLabelSize(const QComboBox* box)
{
    // Looked up by text, since the current index may still be that of an item chosen before
    // typing. "45x25" matches no caption and is parsed as typed.
    const int at = box->findText(box->currentText());
    const QString text = at >= 0 ? box->itemData(at).toString() : box->currentText();
    const std::optional<LabelSize> size = LabelSize::parse(text);
    return size ? size->text() : QString();
}
