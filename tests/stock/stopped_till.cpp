// A second till for the booking tests: on the test server's database named first, it
// locks the goods row of the number named second inside a sale's booking, says "locked",
// and waits there for a line on its input before it writes. The test stops it in between.
// Exit status 0: the sale was stored; 3: a failure, printed.
#include "Database.h"
#include "DbError.h"
#include "Schema.h"
#include "StockBooking.h"
#include "TestShop.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        Database db = OpenServer(TestServer(QString::fromUtf8(argv[1])), TestServerPassword());
        const BookingOutcome outcome = BookOnGoods(db, QString::fromUtf8(argv[2]), [&](const ResultSet& goods) {
            std::puts("locked");
            std::fflush(stdout);
            std::getchar();
            db.exec(QStringLiteral("insert into xiaoshoujilu (xshijian, xNo, xNum) values ('2026-01-05', ?, 1)"),
                    {goods.value(0, QStringLiteral("hNo"))});
            return BookingOutcome::Booked;
        });
        return outcome == BookingOutcome::Booked ? 0 : 3;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        return 3;
    }
}
