#pragma once

#include <QString>

class QComboBox;
class QWidget;

// A drop-down list of this computer's printers, the first item none (未选择); a printer
// chosen earlier that the system no longer has stays in it, so that the choice is not lost
// unseen.
QComboBox* PrinterList(QWidget* parent, const QString& name);
void FillPrinterList(QComboBox* box, const QString& chosen);
QString ChosenPrinter(const QComboBox* box);

// An editable list of the label sizes ("40 × 30 mm", …); a custom size is typed as 45x25.
QComboBox* LabelSizeList(QWidget* parent, const QString& name);
void ShowLabelSize(QComboBox* box, const QString& size);
// The size as the settings keep it ("40x30"), or empty text when the box holds no size.
QString ChosenLabelSize(const QComboBox* box);
