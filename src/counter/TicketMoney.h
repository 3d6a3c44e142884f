#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// Money at the counter is counted in fen (0.01 yuan), whole numbers, so that a ticket's
// lines add up to what the customer pays to the fen.
using Fen = qint64;

// The largest sum a line or a ticket may come to (ten thousand million yuan): far beyond
// a shop's, and small enough that every figure stays exact in a double.
constexpr Fen MostFen = Fen(1000000000000);

// A sum in yuan rounded to the fen, halves away from zero. What a decimal text such as
// 2.675 means is rounded, not the nearest double below it.
Fen ToFen(double yuan);
double ToYuan(Fen fen);
// The form money is shown in: two decimals.
QString MoneyText(Fen fen);

// A line before the ticket's own discount: price × quantity × (1 − discount %), to the fen.
Fen LineAmount(double price, double quantity, double discountPercent);

// What the whole ticket takes off: a share of the total, or a sum.
struct TicketDiscount {
    enum class Kind { Percent, Amount };
    Kind kind = Kind::Percent;
    double value = 0; // percent, or yuan
};

// A ticket's figures. The ticket's discount is spread over its lines in proportion to
// their amounts; each share is rounded down to the fen and the fen left over go, one
// each, to the lines whose shares lost most in the rounding (the earlier line first on a
// tie), so the lines add up to the amount due exactly.
struct TicketFigures {
    Fen total = 0;    // 合计: the lines after their own discounts
    Fen discount = 0; // the ticket's discount
    Fen due = 0;      // 应收
    std::vector<Fen> lines; // each line after both discounts; they add up to due
};

// lineAmounts: LineAmount of each line. The discount must lie in 0–100 % or in 0–total;
// callers check it with DiscountProblem first.
TicketFigures WorkOutTicket(const std::vector<Fen>& lineAmounts, const TicketDiscount& discount);

// Why a ticket's discount cannot be taken off a total, in the operator's words; empty when it can.
QString DiscountProblem(Fen total, const TicketDiscount& discount);
