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

// A return or an exchange as its slip shows it: what came back and what it refunds, the new
// goods of an exchange, and the difference paid or given back.
struct ReturnSlip {
    ShopDetails shop;
    QString returnNo; // the return's own number, printed as its barcode
    QString ticketNo; // the ticket the goods were sold on; empty for a sale without one
    QDateTime time;
    QString operatorName;
    std::vector<ReceiptLine> returned; // amount: what the line refunds
    std::vector<ReceiptLine> taken;    // an exchange's new goods, amount after their discounts
    double refund = 0;                 // Σ returned amounts
    double newGoods = 0;               // Σ taken amounts
    QString payment;                   // how the difference is paid or given back
    double paid = 0;   // 实收, when the customer pays a difference
    double change = 0; // 找零
    bool reprint = false;
};

// The receipt on roll paper widthMm wide (58 or 80), one page as long as the ticket.
Printout ReceiptPrintout(const Receipt& receipt, int widthMm);
// The slip of a return or exchange on roll paper widthMm wide, as ReceiptPrintout lays it.
Printout ReturnSlipPrintout(const ReturnSlip& slip, int widthMm);
// Money as receipts show it: two decimals.
QString YuanText(double amount);
