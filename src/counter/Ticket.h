#pragma once

#include "TicketMoney.h"

#include <QString>
#include <optional>
#include <vector>

// A goods as a scan finds it: the catalogue's row and the price a scan offers (its retail
// price, else the price it was last sold at, else none: the cashier types one).
struct ScannedGoods {
    qint64 id = 0;
    QString number; // as the catalogue spells it
    QString name;
    QString spec;
    double stock = 0;
    std::optional<double> price;
};

// One line of the ticket on screen: one goods, its quantity, price and own discount.
struct TicketLine {
    ScannedGoods goods;
    double quantity = 1;
    std::optional<double> price; // none until typed, for a goods without a price
    double discount = 0;         // percent
};

// The ticket the cashier is building: every entry checked as it is made, so the ticket
// always holds lines that can be booked as far as this till knows. Refusals are texts in
// the operator's words; an empty text means the entry was taken.
class Ticket {
public:
    const std::vector<TicketLine>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.empty(); }
    void clear() { lines_.clear(); }

    // A scan: a new line of quantity 1, or one more on the line that has the goods. The
    // goods' stock is taken from this latest reading. at: the line scanned.
    QString scan(const ScannedGoods& goods, int* at = nullptr);
    // Entries typed into a line, read as the sales window reads numbers.
    QString setQuantity(int line, const QString& text);
    QString setPrice(int line, const QString& text);
    QString setDiscount(int line, const QString& text);
    void remove(int line);

    // The first line still without a price, or -1.
    int unpricedLine() const;
    // Each line's amount before the ticket's discount (LineAmount); unpriced lines count 0.
    std::vector<Fen> lineAmounts() const;
    TicketFigures figures(const TicketDiscount& discount) const;

private:
    QString checkAmount(const TicketLine& line) const;

    std::vector<TicketLine> lines_;
};

// The refusal of a quantity above the stock, naming the goods.
QString OverStockText(const QString& goodsNumber);
