/*
 * Keeps the lines of a ticket while it is being built. The entries work on a copy of a line or
 * test the value first, and the ticket changes only once every check has passed, so a refusal
 * leaves it as it was. scan, setQuantity and setPrice all pass through checkAmount; setDiscount
 * need not, because that limit is taken before discounts. figures hands the amounts, in line
 * order, to WorkOutTicket.
 */
#include "Ticket.h"

#include "NumberFormat.h"

#include <cmath>
#include <numeric>

namespace {

// The number an entry box holds, when it holds one and nothing else.
std::optional<double> numberIn(const QString& text)
{
    if (!IsNumberText(text))
        return std::nullopt;
    return LeadingNumber(text);
}

} // namespace

QString OverStockText(const QString& goodsNumber)
{
    return QStringLiteral("超过库存最大限额!\n货品编号: %1").arg(goodsNumber);
}

// at is set before the checks: when a goods new to the ticket is refused it holds the line count,
// which is not yet a line.
QString Ticket::scan(const ScannedGoods& goods, int* at)
{
    int line = 0;
    while (line < int(lines_.size()) && lines_[size_t(line)].goods.id != goods.id)
        ++line;
    if (at)
        *at = line;
    if (line == int(lines_.size())) {
        TicketLine fresh{goods, 1, goods.price, 0};
        // A new line starts at quantity 1, so a stock of 0.5 refuses the scan; a smaller quantity
        // can only be typed into a line that exists.
        if (goods.stock < 1)
            return OverStockText(goods.number);
        if (QString problem = checkAmount(fresh); !problem.isEmpty())
            return problem;
        lines_.push_back(fresh);
        return {};
    }
    TicketLine more = lines_[size_t(line)];
    // Only the goods' details and stock are renewed; a price or discount typed into the line
    // stays.
    more.goods = goods;
    more.quantity += 1;
    if (more.quantity > goods.stock)
        return OverStockText(goods.number);
    if (QString problem = checkAmount(more); !problem.isEmpty())
        return problem;
    lines_[size_t(line)] = more;
    return {};
}

QString Ticket::setQuantity(int line, const QString& text)
{
    TicketLine& l = lines_.at(size_t(line));
    const std::optional<double> quantity = numberIn(text);
    if (!quantity)
        return QStringLiteral("数量必须是数字!");
    if (*quantity <= 0)
        return QStringLiteral("数量必须大于 0!");
    // Measured against the stock of the last scan; booking reads the goods row again.
    if (*quantity > l.goods.stock)
        return OverStockText(l.goods.number);
    TicketLine changed = l;
    changed.quantity = *quantity;
    if (QString problem = checkAmount(changed); !problem.isEmpty())
        return problem;
    l = changed;
    return {};
}

QString Ticket::setPrice(int line, const QString& text)
{
    TicketLine& l = lines_.at(size_t(line));
    const std::optional<double> price = numberIn(text);
    if (!price)
        return QStringLiteral("单价必须是数字!");
    if (*price < 0)
        return QStringLiteral("单价不能为负数!");
    TicketLine changed = l;
    changed.price = *price;
    if (QString problem = checkAmount(changed); !problem.isEmpty())
        return problem;
    l = changed;
    return {};
}

QString Ticket::setDiscount(int line, const QString& text)
{
    TicketLine& l = lines_.at(size_t(line));
    const std::optional<double> discount = numberIn(text);
    if (!discount)
        return QStringLiteral("折扣必须是数字!");
    if (*discount < 0 || *discount > 100)
        return QStringLiteral("折扣必须在 0 到 100 之间!");
    l.discount = *discount;
    return {};
}

void Ticket::remove(int line)
{
    // line must be an index into lines(). The lines after it move up by one, so indexes held
    // elsewhere shift.
    lines_.erase(lines_.begin() + line);
}

// A line, and the ticket with it, must stay within what is counted exactly.
QString Ticket::checkAmount(const TicketLine& line) const
{
    const double most = ToYuan(MostFen);
    const double amount = line.price.value_or(0) * line.quantity;
    // Written as a negated less-than so that NaN, which compares false with everything, is refused
    // too.
    if (!(amount < most))
        return QStringLiteral("金额过大!\n货品编号: %1").arg(line.goods.number);
    double total = amount;
    // The stored line of the same goods is skipped because line is its replacement: going from 3
    // to 4 pieces at 10 yuan counts 40, not 70.
    for (const TicketLine& other : lines_)
        if (other.goods.id != line.goods.id)
            total += other.price.value_or(0) * other.quantity;
    if (!(total < most))
        return QStringLiteral("这张小票的合计过大!");
    return {};
}

int Ticket::unpricedLine() const
{
    // A price of 0 counts as a price; only a missing one stops here, and ticketOf refuses to book
    // such a ticket.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].price)
            return int(i);
    return -1;
}

std::vector<Fen> Ticket::lineAmounts() const
{
    std::vector<Fen> amounts;
    for (const TicketLine& l : lines_)
        amounts.push_back(LineAmount(l.price.value_or(0), l.quantity, l.discount));
    return amounts;
}

TicketFigures Ticket::figures(const TicketDiscount& discount) const
{
    return WorkOutTicket(lineAmounts(), discount);
}
