#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class Spooler;

// The printers of the throwaway CUPS server the test command starts (scripts/test-cups.sh;
// KESTROVA_TEST_CUPS names its folder, CUPS_SERVER its socket), and the PDF files its
// queue writes. Without that server the jobs go into PDF files through QPrinter instead,
// and the tests say so.
class TestPrinters {
public:
    TestPrinters();
    ~TestPrinters();
    TestPrinters(const TestPrinters&) = delete;
    TestPrinters& operator=(const TestPrinters&) = delete;

    bool onCups() const { return !cupsFolder_.isEmpty(); }
    // The queue that writes every job as a PDF file, this test program's own.
    QString pdfQueue() const { return pdfQueue_; }
    // The cups-pdf queue (jobs made PDF again after a round through PostScript, so their
    // text no longer reads back); empty where the server does not have it (not root).
    QString cupsPdfQueue() const;
    // Queues that refuse jobs, that are stopped, that take named paper sizes only (A4, …).
    static QString refusing() { return QStringLiteral("kestrova-refuse"); }
    static QString stopped() { return QStringLiteral("kestrova-off"); }
    static QString namedSizesOnly() { return QStringLiteral("kestrova-named-sizes"); }

    // The PDF file job became once queue (pdfQueue() when empty) has written it, copied into
    // a folder of this object's; empty text when it did not come within half a minute. Wait
    // for each job before sending the next: the queue writes every job into one file.
    QString pdfOf(int job, const QString& queue = {});
    // The PDF of the newest job on pdfQueue(), once every job sent there has been written;
    // empty text when none came that was not read before. For windows that print without
    // saying the job's number.
    QString lastPdf();
    // A queue of this test program's for a printer of CUPS's own driver model (lpinfo -m,
    // e.g. drv:///sample.drv/zebra.ppd), writing what the driver makes into a file; the
    // queue's name. Empty text without the print server.
    QString addDriverQueue(const QString& model);
    // A class of printers (CUPS's several printers under one name) whose one member is
    // pdfQueue(); pdfOf takes its jobs. Empty text without the print server.
    QString addClass();
    // What queue wrote for its last job, once every job sent there is done.
    QByteArray driverOutput(const QString& queue);
    // How many jobs pdfQueue() has finished since this object was made.
    int jobsDone() const;

private:
    QString cupsFolder_;
    QString pdfQueue_;
    QTemporaryDir dir_;
    std::unique_ptr<Spooler> fallback_;
    int read_ = 0; // jobs of pdfQueue() read by lastPdf()
    QStringList driverQueues_;
    QString class_;
};

// What a PDF holds, read by Debian's tools as a person's would read the paper.
QString PdfText(const QString& pdf);              // pdftotext, layout kept
int PdfPages(const QString& pdf);                  // pdfinfo
QSizeF PdfPageMm(const QString& pdf, int page = 1); // pdfinfo, rounded to 0.1 mm
// True when the sizes differ by less than half a millimetre each way (a PDF's points are
// coarser than the millimetres a page is given in).
bool SameSizeMm(const QSizeF& a, const QSizeF& b);
// The barcodes zbarimg reads on a page rendered as a printer of dpi renders it, in black
// and white; each as "CODE-128:text", sorted, the same text once however often it is there.
QStringList PdfBarcodes(const QString& pdf, int page = 1, int dpi = 203);
// The page rendered as a printer of dpi renders it, as a PNG file beside the PDF.
QString PdfPageImage(const QString& pdf, int page = 1, int dpi = 203);
