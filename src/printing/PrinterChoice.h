#pragma once

#include <QString>

// Which printer and paper each kind of print uses on this computer: kept in the till's own
// kestrova.ini, beside the other installation values, since each till has its own printers.
struct PrinterChoice {
    QString receiptPrinter;       // empty: none chosen
    int receiptWidthMm = 58;      // 58 or 80 mm roll paper
    bool printAfterCheckout = false; // 结账后打印小票
    QString labelPrinter;
    QString labelSize = QStringLiteral("40x30"); // width x height in mm
    bool labelsOnSheet = false;   // a sheet of labels on A4 instead of one label a page

    // The receipt prints by itself after a checkout only once a printer is chosen.
    bool printsReceipts() const { return printAfterCheckout && !receiptPrinter.isEmpty(); }

    // Defaults for keys the file does not hold; throws SettingsError when it cannot be read.
    static PrinterChoice load(const QString& settingsPath);
    // Writes the printing keys and leaves every other key as it was; the file stays readable
    // by its owner only, since it holds the shop's key. Throws SettingsError.
    void save(const QString& settingsPath) const;
};
