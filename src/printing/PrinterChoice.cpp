/*
 * Loads and saves this till's printing choices in its ini file. load checks that the file exists
 * and parses before reading any key; save writes only its own keys, makes sure they reached the
 * disk and then restricts the file's rights.
 */
#include "PrinterChoice.h"

#include "Settings.h"

#include <QFile>
#include <QSettings>

namespace {

const auto keyReceiptPrinter = QStringLiteral("receiptPrinter");
const auto keyReceiptWidth = QStringLiteral("receiptPaperWidth");
const auto keyPrintAfter = QStringLiteral("printReceiptAfterCheckout");
const auto keyLabelPrinter = QStringLiteral("labelPrinter");
const auto keyLabelSize = QStringLiteral("labelSize");
const auto keyLabelsOnSheet = QStringLiteral("labelsOnSheet");

} // namespace

PrinterChoice PrinterChoice::load(const QString& settingsPath)
{
    // QSettings takes a missing file for an empty one, which would pass as defaults.
    if (!QFile::exists(settingsPath))
        throw SettingsError(QStringLiteral("无法读取设置文件 %1").arg(settingsPath));
    const QSettings ini(settingsPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw SettingsError(QStringLiteral("设置文件 %1 格式有误").arg(settingsPath));
    PrinterChoice c;
    c.receiptPrinter = ini.value(keyReceiptPrinter).toString();
    // Only 80 gives 80; 76, or text that is no number, gives 58, so layouts meet just these two
    // widths.
    c.receiptWidthMm = ini.value(keyReceiptWidth, 58).toInt() == 80 ? 80 : 58;
    c.printAfterCheckout = ini.value(keyPrintAfter, false).toBool();
    c.labelPrinter = ini.value(keyLabelPrinter).toString();
    c.labelSize = ini.value(keyLabelSize, c.labelSize).toString();
    c.labelsOnSheet = ini.value(keyLabelsOnSheet, false).toBool();
    return c;
}

void PrinterChoice::save(const QString& settingsPath) const
{
    {
        // The inner block ends QSettings before the rights are set, so no later write of its own
        // can follow them.
        QSettings ini(settingsPath, QSettings::IniFormat);
        ini.setValue(keyReceiptPrinter, receiptPrinter);
        ini.setValue(keyReceiptWidth, receiptWidthMm);
        ini.setValue(keyPrintAfter, printAfterCheckout);
        ini.setValue(keyLabelPrinter, labelPrinter);
        ini.setValue(keyLabelSize, labelSize);
        ini.setValue(keyLabelsOnSheet, labelsOnSheet);
        // Writes now, so that status() below tells of a failed write.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            throw SettingsError(QStringLiteral("无法写入设置文件 %1").arg(settingsPath));
    }
    // QSettings writes a new file with the usual rights: the key in it must stay private.
    if (!QFile::setPermissions(settingsPath, QFile::ReadOwner | QFile::WriteOwner))
        throw SettingsError(QStringLiteral("无法设置文件权限 %1").arg(settingsPath));
}
