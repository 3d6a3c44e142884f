p='src/stock/SaleBooking.cpp'
s=open(p).read()
old='''    if (!figures)
        return BookingOutcome::OverStock;
    db.exec(QStringLiteral("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                           "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {EngineNumberText(entry.quantity), entry.date, entry.goodsNo, entry.name, entry.category,
             EngineNumberText(entry.costPrice), EngineNumberText(entry.salePrice), entry.unit,
             StoredNumber(figures->profit)});
    if (salesRow)
        *salesRow = db.lastInsertId();
    db.exec('''
new='''    if (!figures)
        return BookingOutcome::OverStock;
    const qint64 row = AppendSale(db, entry, figures->profit);
    if (salesRow)
        *salesRow = row;
    db.exec('''
assert old in s
s=s.replace(old,new)
s=s.replace('''BookingOutcome WriteSale(Database& db, const SaleEntry& entry, const ResultSet& goods, SaleFigures* stored,''','''qint64 AppendSale(Database& db, const SaleEntry& entry, double profit)
{
    db.exec(QStringLiteral("insert into xiaoshoujilu (xNum, xshijian, xNo, xName, xLeibie, xRukujia, xXiaojia, "
                           "xDanwei, xLirun) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {EngineNumberText(entry.quantity), entry.date, entry.goodsNo, entry.name, entry.category,
             EngineNumberText(entry.costPrice), EngineNumberText(entry.salePrice), entry.unit, StoredNumber(profit)});
    return db.lastInsertId();
}

BookingOutcome WriteSale(Database& db, const SaleEntry& entry, const ResultSet& goods, SaleFigures* stored,''',1)
open(p,'w').write(s)
p='src/stock/SaleBooking.h'
s=open(p).read()
s=s.replace('''// The writing part of a sale,''','''// Appends the sales row of entry with its profit and gives its key; the goods row is not
// touched (a return whose goods are gone from the catalogue gives the money back alone).
qint64 AppendSale(Database& db, const SaleEntry& entry, double profit);

// The writing part of a sale,''')
open(p,'w').write(s)
p='src/counter/TicketBooking.cpp'
s=open(p).read()
old='''TicketOutcome bookOnce(Database& db, const Ticket& ticket, BookedTicket t)
{
    Transaction tx(db);
    std::vector<qint64> salesRows(ticket.lines().size(), 0);'''
new='''TicketOutcome writeLines(Database& db, const Ticket& ticket, BookedTicket t)
{
    std::vector<qint64> salesRows(ticket.lines().size(), 0);'''
assert old in s
s=s.replace(old,new)
old='''    writeTicket(db, t, ticket, salesRows);
    tx.commit();
    return {BookingOutcome::Booked, {}, t};
}'''
new='''    writeTicket(db, t, ticket, salesRows);
    return {BookingOutcome::Booked, {}, t};
}

BookedTicket ticketOf(const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                      const QString& operatorName, const QDateTime& when)
{
    if (ticket.isEmpty() || ticket.unpricedLine() >= 0)
        throw ProgrammingError(QStringLiteral("a ticket without lines, or with a line without a price, to book"));
    BookedTicket t{0, {}, when, operatorName, payment, ticket.figures(discount), 0};
    t.change = ChangeFor(payment, t.figures.due);
    return t;
}'''
assert old in s
s=s.replace(old,new)
old='''    if (ticket.isEmpty() || ticket.unpricedLine() >= 0)
        throw ProgrammingError(QStringLiteral("a ticket without lines, or with a line without a price, to book"));
    BookedTicket t{0, {}, when, operatorName, payment, ticket.figures(discount), 0};
    t.change = ChangeFor(payment, t.figures.due);
    TicketOutcome outcome;
    RunAgainOnConflict(goodsNumbers(ticket), [&] {
        outcome = bookOnce(db, ticket, t);
        return outcome.outcome;
    });
    return outcome;
}'''
new='''    const BookedTicket t = ticketOf(ticket, discount, payment, operatorName, when);
    TicketOutcome outcome;
    RunAgainOnConflict(goodsNumbers(ticket), [&] {
        Transaction tx(db);
        outcome = writeLines(db, ticket, t);
        if (outcome.outcome == BookingOutcome::Booked)
            tx.commit();
        return outcome.outcome;
    });
    return outcome;
}

TicketOutcome WriteTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                          const QString& operatorName, const QDateTime& when)
{
    return writeLines(db, ticket, ticketOf(ticket, discount, payment, operatorName, when));
}'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)
p='src/counter/TicketBooking.h'
s=open(p).read()
s=s.replace('''// The ticket number of a day's nth ticket.''','''// The same inside a transaction of the caller's (an exchange's), without running it again:
// on a refusal the caller rolls back what was written.
TicketOutcome WriteTicket(Database& db, const Ticket& ticket, const TicketDiscount& discount, const Payment& payment,
                          const QString& operatorName, const QDateTime& when);

// The ticket number of a day's nth ticket.''')
open(p,'w').write(s)
