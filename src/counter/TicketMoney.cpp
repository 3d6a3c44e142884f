/*
 * Does the counter's arithmetic, turning yuan in doubles into whole fen at fixed points so that
 * sums are exact from there on. LineAmount rounds each line, WorkOutTicket adds them up, rounds
 * the ticket's discount once and spreads it over the lines. DiscountProblem must have accepted the
 * discount beforehand, because the spreading relies on its limits.
 */
#include "TicketMoney.h"

#include <algorithm>
#include <cmath>
#include <numeric>

Fen ToFen(double yuan)
{
    // Rounded to a ten-thousandth of a fen first: 2.675 × 100 is 267.49999999999997 in a
    // double, and the half it stands for must go up.
    const double fen = std::round(yuan * 100 * 10000) / 10000;
    return Fen(std::llround(fen));
}

double ToYuan(Fen fen)
{
    return double(fen) / 100;
}

QString MoneyText(Fen fen)
{
    // The sign is set apart because whole yuan would lose it: -5 fen divides to 0 and must still
    // show as -0.05.
    const Fen whole = std::abs(fen);
    return QStringLiteral("%1%2.%3")
        .arg(fen < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QChar(u'0'));
}

Fen LineAmount(double price, double quantity, double discountPercent)
{
    // Rounded once, at the end: 9.99 × 3 less 10 % is 26.973, so 2697 fen.
    return ToFen(price * quantity * (100 - discountPercent) / 100);
}

namespace {

Fen discountOf(Fen total, const TicketDiscount& discount)
{
    if (discount.kind == TicketDiscount::Kind::Amount)
        return ToFen(discount.value);
    return ToFen(ToYuan(total) * discount.value / 100);
}

// Shares of discount in proportion to amounts, each rounded down, then the fen left over
// to the largest remainders.
std::vector<Fen> spread(const std::vector<Fen>& amounts, Fen total, Fen discount)
{
    std::vector<Fen> shares(amounts.size(), 0);
    // Without this a total of 0 would be divided by below.
    if (discount == 0 || total == 0)
        return shares;
    std::vector<double> remainders(amounts.size());
    for (size_t i = 0; i < amounts.size(); ++i) {
        const double exact = double(discount) * double(amounts[i]) / double(total);
        // The cap keeps a share from exceeding its line, so no line falls below 0.
        shares[i] = std::min(Fen(std::floor(exact)), amounts[i]);
        remainders[i] = exact - double(shares[i]);
    }
    std::vector<size_t> order(amounts.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return remainders[a] > remainders[b]; });
    // For amounts 500, 300 and 199 and a discount of 100, the shares are 50, 30 and 19; the 1 left
    // goes to the third line, which lost 0.92.
    Fen left = discount - std::accumulate(shares.begin(), shares.end(), Fen(0));
    // Lines already taken off in full are passed over. This ends only because discount is at most
    // total: while fen are left, some line still has room.
    for (size_t k = 0; left > 0; k = (k + 1) % order.size()) {
        const size_t i = order[k];
        if (shares[i] < amounts[i]) {
            ++shares[i];
            --left;
        }
    }
    return shares;
}

} // namespace

TicketFigures WorkOutTicket(const std::vector<Fen>& lineAmounts, const TicketDiscount& discount)
{
    TicketFigures f;
    f.total = std::accumulate(lineAmounts.begin(), lineAmounts.end(), Fen(0));
    f.discount = discountOf(f.total, discount);
    f.due = f.total - f.discount;
    const std::vector<Fen> shares = spread(lineAmounts, f.total, f.discount);
    for (size_t i = 0; i < lineAmounts.size(); ++i)
        f.lines.push_back(lineAmounts[i] - shares[i]);
    return f;
}

QString DiscountProblem(Fen total, const TicketDiscount& discount)
{
    // Has to come first: NaN would pass both range checks for a percentage.
    if (!std::isfinite(discount.value))
        return QStringLiteral("整单优惠必须是数字!");
    if (discount.value < 0)
        return QStringLiteral("整单优惠不能为负数!");
    if (discount.kind == TicketDiscount::Kind::Percent && discount.value > 100)
        return QStringLiteral("整单折扣必须在 0 到 100 之间!");
    // Compared after rounding, as it will be taken off: 10.004 yuan is accepted on a total of
    // 10.00.
    if (discount.kind == TicketDiscount::Kind::Amount && ToFen(discount.value) > total)
        return QStringLiteral("整单优惠不能超过合计!");
    return {};
}
