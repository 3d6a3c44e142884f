p='src/counter/CounterQueries.cpp'
s=open(p).read()
old='''                                     "case when phXID is null then '销售记录已删除' else '' end as 备注 "
                                     "from xiaopiaohang where phPID = ? order by PHID"),'''
new='''                                     "case when phXID is null then '销售记录已删除' "
                                     "when r.back > 0 then '已退 ' || numtext(r.back) else '' end as 备注 "
                                     "from xiaopiaohang left join (select thPHID, total(thNum) as back from tuihuohang "
                                     "group by thPHID) r on r.thPHID = PHID where phPID = ? order by PHID"),'''
assert old in s
s=s.replace(old,new)
s=s.replace('''std::optional<StoredTicket> TicketByNumber(const Database& db, const QString& number)''','''std::vector<TicketReturn> ReturnsOfTicket(const Database& db, qint64 ticket)
{
    const ResultSet rs = db.query(
        QStringLiteral("select t.tNo, t.tYingtui from tuihuo t where t.TID in (select th.thTID from tuihuohang th "
                       "join xiaopiaohang h on h.PHID = th.thPHID where h.phPID = ?) order by t.TID"),
        {ticket});
    std::vector<TicketReturn> out;
    for (int r = 0; r < rs.recordCount(); ++r)
        out.push_back({rs.text(r, 0), ToFen(rs.value(r, 1).toDouble())});
    return out;
}

std::optional<StoredTicket> TicketByNumber(const Database& db, const QString& number)''')
open(p,'w').write(s)
p='src/counter/CounterQueries.h'
s=open(p).read()
s=s.replace('''// A ticket's lines in their order; a line whose sales row was deleted says so.''','''// A ticket's lines in their order; a line whose sales row was deleted says so, and a line
// that came back says how much of it.''')
s=s+'''
// The returns of a ticket's lines, in their order: the return's number and what it gave back.
struct TicketReturn {
    QString number;
    Fen refund = 0;
};
std::vector<TicketReturn> ReturnsOfTicket(const Database& db, qint64 ticket);
'''
open(p,'w').write(s)
p='src/counter/frmxiaopiao.cpp'
s=open(p).read()
old='''                         .arg(MoneyText(t->change)));
}'''
new='''                         .arg(MoneyText(t->change)));
    for (const TicketReturn& r : ReturnsOfTicket(ctx_.database(), t->id))
        lblpiao->setText(lblpiao->text() + QStringLiteral("\\n退货 %1: 应退 %2").arg(r.number, MoneyText(r.refund)));
}'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)
