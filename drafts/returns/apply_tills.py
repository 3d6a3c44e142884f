p='tests/counter/tst_ticketbooking.cpp'
s=open(p).read()
s=s.replace('#include "RetailPrice.h"\n','#include "RetailPrice.h"\n#include "ReturnBooking.h"\n')
s=s.replace('''struct TillCount {
    int tickets = 0, refusals = 0, purchases = 0;''','''struct TillCount {
    int tickets = 0, refusals = 0, purchases = 0, returns = 0, returnRefusals = 0;''')
old='''void runTill(Database& db, quint32 seed, int tickets, TillCount& till)
{
    QRandomGenerator random(seed);
    try {
        for (int i = 0; i < tickets; ++i) {'''
new='''// A customer brings back part of a line sold earlier, by any till: often one another till
// is giving back at the same time, since the lines come from the latest tickets.
void returnSomething(Database& db, QRandomGenerator& random, TillCount& till)
{
    const ResultSet latest = db.query(QStringLiteral("select XID from xiaoshoujilu where xNum > 0 order by XID desc limit 5"));
    if (latest.isEmpty())
        return;
    const qint64 xid = latest.value(int(random.bounded(latest.recordCount())), 0).toLongLong();
    ReturnRequest r;
    r.lines = {{xid, double(1 + random.bounded(2)) / 2}};
    r.payment = QStringLiteral("现金");
    r.operatorName = QStringLiteral("till");
    r.when = QDateTime::currentDateTime();
    const ReturnOutcome o = BookReturn(db, r);
    if (o.booked)
        ++till.returns;
    else if (o.refusal.startsWith(QStringLiteral("退货数量超过可退数量!")))
        ++till.returnRefusals;
    else
        till.faults << o.refusal;
}

void runTill(Database& db, quint32 seed, int tickets, TillCount& till)
{
    QRandomGenerator random(seed);
    try {
        for (int i = 0; i < tickets; ++i) {
            if (random.bounded(4) == 0)
                returnSomething(db, random, till);'''
assert old in s
s=s.replace(old,new)
s=s.replace('''    std::printf("%d %d %d\\n", till.tickets, till.refusals, till.purchases);''','''    std::printf("%d %d %d %d %d\\n", till.tickets, till.refusals, till.purchases, till.returns, till.returnRefusals);''')
s=s.replace('''        qInfo("till: tickets %s, refused over stock %s, purchases %s", qPrintable(counts.at(0)), qPrintable(counts.at(1)),
              qPrintable(counts.at(2)));''','''        qInfo("till: tickets %s, refused over stock %s, purchases %s, returns %s, refused beyond what was sold %s",
              qPrintable(counts.at(0)), qPrintable(counts.at(1)), qPrintable(counts.at(2)), qPrintable(counts.at(3)),
              qPrintable(counts.at(4)));''')
old='''    // Every sales row belongs to a ticket's line, and every line to a sales row of its goods
    // and quantity; every ticket's lines add up to its 应收 to the fen.
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x left join xiaopiaohang h on h.phXID = x.XID "
                                     "where h.PHID is null or h.phNo <> x.xNo or h.phNum <> x.xNum"))
                 .value(0, 0)
                 .toInt(),
             0);'''
new='''    // Every sale belongs to a ticket's line, and every line to a sales row of its goods and
    // quantity; every return's negative sales row to a return's line of a sale, never
    // returned beyond what it sold; every ticket's lines add up to its 应收 to the fen.
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x left join xiaopiaohang h on h.phXID = x.XID "
                                     "where x.xNum > 0 and (h.PHID is null or h.phNo <> x.xNo or h.phNum <> x.xNum)"))
                 .value(0, 0)
                 .toInt(),
             0);
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x left join tuihuohang t on t.thXID = x.XID "
                                     "where x.xNum < 0 and (t.THID is null or t.thNum <> -x.xNum or t.thYuanXID is null)"))
                 .value(0, 0)
                 .toInt(),
             0);
    QCOMPARE(db.query(QStringLiteral("select count(*) from xiaoshoujilu x join (select thYuanXID, total(thNum) as back "
                                     "from tuihuohang group by thYuanXID) r on r.thYuanXID = x.XID where r.back > x.xNum"))
                 .value(0, 0)
                 .toInt(),
             0);
    QVERIFY(db.query(QStringLiteral("select count(*) from tuihuo")).value(0, 0).toInt() > 0);'''
assert old in s
s=s.replace(old,new)
open(p,'w').write(s)
