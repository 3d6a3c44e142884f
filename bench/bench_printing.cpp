// A receipt of 20 lines laid out and sent to a CUPS queue, beside the same QPainter drawing
// alone into a PDF in memory (the floor), alternated round by round; and 1,000 labels laid
// out and sent. Without CUPS_SERVER the throwaway server of the tests is started for the run.
//   bench_printing [rounds] [queue]
#include "BenchSupport.h"
#include "Labels.h"
#include "Receipt.h"
#include "Spooler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

Receipt twentyLines()
{
    Receipt r;
    r.shop = {QStringLiteral("衣恋服饰"), QStringLiteral("幸福路 18 号"), QStringLiteral("0571-8888 6666"),
              QStringLiteral("七天内凭小票退换")};
    r.ticketNo = QStringLiteral("20261226-0001");
    r.time = QDateTime::currentDateTime();
    r.operatorName = QStringLiteral("小李");
    for (int i = 0; i < 20; ++i)
        r.lines.push_back({QStringLiteral("纯棉T恤 %1 号款").arg(i), QStringLiteral("XL"), double(1 + i % 3), 59.5, i % 4 ? 0.0 : 10.0,
                           59.5 * (1 + i % 3)});
    r.total = r.due = 1500;
    r.payment = QStringLiteral("现金");
    r.paid = 1500;
    return r;
}

// The floor: the drawing of a receipt already laid out, into a PDF, nothing else.
double drawAlone(const Printout& p)
{
    QElapsedTimer t;
    t.start();
    const QByteArray pdf = PrintoutPdf(p);
    if (pdf.isEmpty())
        std::abort();
    return t.nsecsElapsed() / 1e9;
}

double layOutAlone(const Receipt& r)
{
    QElapsedTimer t;
    t.start();
    const Printout p = ReceiptPrintout(r, 58);
    if (p.pageMm.isEmpty())
        std::abort();
    return t.nsecsElapsed() / 1e9;
}

double layOutAndSend(const QString& queue, const Receipt& r)
{
    QElapsedTimer t;
    t.start();
    CurrentSpooler().send(queue, ReceiptPrintout(r, 58));
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const QString queue = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("kestrova-pdf");
    QTemporaryDir cups(QStringLiteral("/tmp/kestrova-bench-cups.XXXXXX"));
    const bool ownServer = qEnvironmentVariableIsEmpty("CUPS_SERVER");
    const QString script = QStringLiteral(KESTROVA_SOURCE_DIR "/scripts/test-cups.sh");
    if (ownServer) {
        if (QProcess::execute(script, {QStringLiteral("start"), cups.path()}) != 0)
            return 1;
        qputenv("CUPS_SERVER", (cups.path() + QStringLiteral("/cups.sock")).toLocal8Bit());
    }
    const Receipt r = twentyLines();
    const Printout laidOut = ReceiptPrintout(r, 58);
    layOutAndSend(queue, r); // the fonts and the connection, once
    Samples program, floor, ratio, layout;
    for (int i = 0; i < rounds; ++i) {
        layout.add(layOutAlone(r));
        const double a = i % 2 ? drawAlone(laidOut) : 0;
        const double b = layOutAndSend(queue, r);
        const double c = i % 2 ? 0 : drawAlone(laidOut);
        program.add(b);
        floor.add(a + c);
        ratio.add(b / (a + c));
    }
    std::printf("receipt of 20 lines, %d rounds\n", rounds);
    PrintSeconds("laid out and sent to CUPS", program);
    PrintSeconds("drawn alone into a PDF  ", floor);
    PrintRatio("sent / drawn alone      ", ratio);
    PrintSeconds("of it laid out alone    ", layout);

    std::vector<GoodsLabel> labels = {{QStringLiteral("A1023"), QStringLiteral("纯棉T恤"), QStringLiteral("XL"), 59, 1000}};
    QElapsedTimer t;
    t.start();
    int pages = 0;
    CurrentSpooler().send(queue, LabelsPrintout(r.shop.name, labels, {40, 30}, false), [&] { ++pages; });
    std::printf("1000 labels of 40 x 30 mm laid out and sent: %.3f s (%d pages; the window is drawn between pages)\n",
                t.nsecsElapsed() / 1e9, pages);
    if (ownServer)
        QProcess::execute(script, {QStringLiteral("stop"), cups.path()});
    return 0;
}
