#pragma once

#include "Printout.h"
#include "ShopDetails.h"

#include <QDateTime>
#include <vector>

// One line of a ticket as the receipt shows it.
struct ReceiptLine {
    QString name;
    QString spec; // 规格, may be empty
    double quantity = 0;
    double price = 0;
    double discountPercent = 0;
    double amount = 0;
};

// What a receipt prints: the shop, the ticket and its money.
struct Receipt {
    ShopDetails shop;
    QString heading = QStringLiteral("销售小票");
    QString ticketNo;
    QDateTime time;
    QString operatorName;
    std::vector<ReceiptLine> lines;
    double total = 0;          // 合计
    double ticketDiscount = 0; // the whole ticket's discount as an amount
    double due = 0;            // 应收
    QString payment;
    double paid = 0;   // 实收
    double change = 0; // 找零
    bool reprint = false;
};

// The receipt on roll paper widthMm wide (58 or 80), one page as long as the ticket.
Printout ReceiptPrintout(const Receipt& receipt, int widthMm);
// Money as receipts show it: two decimals.
QString YuanText(double amount);
