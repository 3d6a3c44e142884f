/*
 * Gives tests printers whose output they can read back: queues on a throwaway CUPS server, or a
 * spooler that draws straight into PDF files when KESTROVA_TEST_CUPS is not set. The constructor
 * makes that choice, and the other methods follow it through fallback_ and cupsFolder_. On CUPS
 * they poll lpstat until a job is done and then copy the queue's output file, which the next job
 * would overwrite. The free functions at the end need no printer; they run command-line tools on a
 * PDF and parse what those print.
 */
#include "TestPrinters.h"

#include "Spooler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cmath>

namespace {

// Returns standard output only. A tool that cannot be started or takes over 60 seconds ends the
// test program through qFatal; a non-zero exit shows just in exitCode, so callers that pass none
// must judge by the output.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Without a print server: every job into a PDF file of its own through QPrinter, as the
// program's own layout draws it; only the PDF queue exists.
class PdfFileSpooler : public Spooler {
public:
    PdfFileSpooler(QString folder, QString queue) : folder_(std::move(folder)), queue_(std::move(queue)) {}
    int send(const QString& printer, const Printout& p, const std::function<void()>& tick) override
    {
        if (printer != queue_) // the system's own refusal of a printer it has not
            return SystemSpooler().send(printer, p, tick);
        QPrinter device(QPrinter::HighResolution);
        device.setOutputFormat(QPrinter::PdfFormat);
        // Counted up before use, so the first job is number 1 in job_1.pdf. The same number is
        // returned, and lastPdf and pdfOf find the file by it.
        device.setOutputFileName(QDir(folder_).filePath(QStringLiteral("job_%1.pdf").arg(++jobs_)));
        device.setFullPage(true);
        if (!PaintPrintout(device, p, tick))
            throw PrintFailure(QStringLiteral("无法写入 PDF"));
        return jobs_;
    }
    QStringList printers() const override { return {queue_}; }
    int jobs_ = 0;

private:
    QString folder_;
    QString queue_;
};

bool jobCompleted(const QString& queue, int job)
{
    // lpstat begins a line with queue, hyphen and job number. The line anchor and the white space
    // after the number keep job 1 from matching the line of job 12.
    const QString done = run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"),
                                                        QStringLiteral("-o"), queue});
    return done.contains(QRegularExpression(QStringLiteral("^%1-%2\\s").arg(QRegularExpression::escape(queue)).arg(job),
                                            QRegularExpression::MultilineOption));
}

} // namespace

TestPrinters::TestPrinters()
{
    cupsFolder_ = qEnvironmentVariable("KESTROVA_TEST_CUPS");
    if (!onCups()) {
        qWarning("No throwaway CUPS server (KESTROVA_TEST_CUPS is not set; ./test.sh starts one): "
                 "the printouts go into PDF files through QPrinter instead.");
        pdfQueue_ = QStringLiteral("kestrova-pdf");
        fallback_ = std::make_unique<PdfFileSpooler>(dir_.path(), pdfQueue_);
        UseSpooler(fallback_.get());
        return;
    }
    // The process id keeps test programs that share a server from writing into each other's queue
    // and file.
    pdfQueue_ = QStringLiteral("kestrova-pdf-%1").arg(QCoreApplication::applicationPid());
    int code = 0;
    // After -p, the option -E enables the queue and lets it accept jobs. The device is a single
    // file, so what a job wrote must be fetched before the next one prints.
    run(QStringLiteral("/usr/sbin/lpadmin"),
        {QStringLiteral("-p"), pdfQueue_, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("file://%1/pdf/%2.pdf").arg(cupsFolder_, pdfQueue_), QStringLiteral("-P"),
         cupsFolder_ + QStringLiteral("/pdf-printer.ppd")},
        &code);
    if (code != 0)
        qFatal("lpadmin could not add the queue %s", qPrintable(pdfQueue_));
}

TestPrinters::~TestPrinters()
{
    // UseSpooler was given a bare pointer to what fallback_ owns, so it is reset before the
    // members are destroyed.
    if (fallback_)
        UseSpooler(nullptr);
    // The class has pdfQueue_ as its member, so it is deleted before the queues.
    if (!class_.isEmpty())
        run(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), class_});
    // Without CUPS this list is empty, since addDriverQueue returns before it adds a name, and
    // lpadmin is not run at all.
    for (const QString& queue : driverQueues_ + (fallback_ ? QStringList() : QStringList{pdfQueue_}))
        run(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), queue});
}

QString TestPrinters::addDriverQueue(const QString& model)
{
    if (!onCups())
        return {};
    // Numbered after the queues already added: the second one of kestrova-pdf-812 is
    // kestrova-pdf-812-2.
    const QString queue = QStringLiteral("%1-%2").arg(pdfQueue_).arg(driverQueues_.size() + 1);
    int code = 0;
    run(QStringLiteral("/usr/sbin/lpadmin"),
        {QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
         QStringLiteral("file://%1/pdf/%2.out").arg(cupsFolder_, queue), QStringLiteral("-m"), model},
        &code);
    if (code != 0)
        qFatal("lpadmin could not add a queue of %s", qPrintable(model));
    driverQueues_ << queue;
    return queue;
}

QString TestPrinters::addClass()
{
    if (!onCups())
        return {};
    class_ = pdfQueue_ + QStringLiteral("-class");
    int code = 0;
    run(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-p"), pdfQueue_, QStringLiteral("-c"), class_}, &code);
    if (code != 0)
        qFatal("lpadmin could not add the class %s", qPrintable(class_));
    // The class was made without -E, so it is started and told to accept jobs separately.
    run(QStringLiteral("cupsenable"), {class_});
    run(QStringLiteral("cupsaccept"), {class_});
    return class_;
}

QByteArray TestPrinters::driverOutput(const QString& queue)
{
    // Without -W, lpstat lists the jobs not yet completed; no output means the queue has drained
    // and its file is whole.
    const auto pending = [&] { return !run(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}).trimmed().isEmpty(); };
    if (!QTest::qWaitFor([&] { return !pending(); }, 30000))
        return {};
    QFile out(QStringLiteral("%1/pdf/%2.out").arg(cupsFolder_, queue));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

QString TestPrinters::cupsPdfQueue() const
{
    return onCups() && QFile::exists(cupsFolder_ + QStringLiteral("/cups-pdf-folder")) ? QStringLiteral("kestrova-cups-pdf")
                                                                                         : QString();
}

int TestPrinters::jobsDone() const
{
    // The cast holds because the constructor puts nothing but a PdfFileSpooler into fallback_.
    if (fallback_)
        return static_cast<PdfFileSpooler*>(fallback_.get())->jobs_;
    return int(run(QStringLiteral("lpstat"), {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o"), pdfQueue_})
                   .split(u'\n', Qt::SkipEmptyParts)
                   .size());
}

QString TestPrinters::lastPdf()
{
    const auto pending = [this] {
        return !fallback_ && !run(QStringLiteral("lpstat"), {QStringLiteral("-o"), pdfQueue_}).trimmed().isEmpty();
    };
    // Both conditions matter: with jobs still pending the file could be an older or unfinished
    // one, and without a count above read_ a PDF already handed out would come back again.
    if (!QTest::qWaitFor([&] { return !pending() && jobsDone() > read_; }, 30000))
        return {};
    // Moves on to the newest job and passes over those not fetched: with one read and three done,
    // read_ becomes 3 and the copy is last-3.pdf. On CUPS this is a count of completed jobs, not
    // the server's job number.
    read_ = jobsDone();
    const QString copy = dir_.filePath(QStringLiteral("last-%1.pdf").arg(read_));
    const QString made = fallback_ ? dir_.filePath(QStringLiteral("job_%1.pdf").arg(read_))
                                   : QStringLiteral("%1/pdf/%2.pdf").arg(cupsFolder_, pdfQueue_);
    return QFile::copy(made, copy) ? copy : QString();
}

QString TestPrinters::pdfOf(int job, const QString& queue)
{
    const QString copy = dir_.filePath(QStringLiteral("printed-%1.pdf").arg(job));
    // QFile::copy does not overwrite, so a copy from an earlier call for the same job has to go
    // first.
    QFile::remove(copy);
    if (fallback_)
        return QFile::copy(dir_.filePath(QStringLiteral("job_%1.pdf").arg(job)), copy) ? copy : QString();
    const QString from = queue.isEmpty() ? pdfQueue_ : queue;
    if (!QTest::qWaitFor([&] { return jobCompleted(from, job); }, 30000))
        return {};
    // A class hands its jobs to its member, so the file carries the name of pdfQueue_, although
    // completion was asked for under the class's name.
    if (from != cupsPdfQueue())
        return QFile::copy(QStringLiteral("%1/pdf/%2.pdf").arg(cupsFolder_, from == class_ ? pdfQueue_ : from), copy)
                   ? copy
                   : QString();
    // cups-pdf names the file after the job's title and number, in the job owner's folder.
    const QDir out(contents(cupsFolder_ + QStringLiteral("/cups-pdf-folder")));
    // With "job_" directly before the number, job 7 does not match job_17.pdf. QDir::Time puts the
    // newest file first, which decides between several matches.
    const QStringList found = out.entryList({QStringLiteral("*job_%1.pdf").arg(job)}, QDir::Files, QDir::Time);
    if (found.isEmpty() || !QFile::copy(out.filePath(found.first()), copy))
        return {};
    // This file lies outside dir_, so the temporary folder's own clean-up would not remove it.
    QFile::remove(out.filePath(found.first()));
    return copy;
}
QString PdfText(const QString& pdf)
{
    // The final "-" makes pdftotext write to standard output, where run collects it.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int PdfPages(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    // No page count in the output, as for a file pdfinfo cannot read, gives -1 and not 0.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF PdfPageMm(const QString& pdf, int page)
{
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                         QString::number(page), pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+([\\d.]+) x ([\\d.]+) pts").arg(page)).match(info);
    if (!m.hasMatch())
        return {};
    // A point is 1/72 inch and an inch 25.4 mm, so 254/72 turns points into tenths of a
    // millimetre, which are rounded and divided by 10: 595.28 points give 2100.02, then 2100, then
    // 210.0 mm.
    const auto mm = [](const QString& pts) { return std::round(pts.toDouble() * 254 / 72) / 10; };
    return {mm(m.captured(1)), mm(m.captured(2))};
}

bool SameSizeMm(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

QString PdfPageImage(const QString& pdf, int page, int dpi)
{
    const QString base = QFileInfo(pdf).absolutePath() + QStringLiteral("/%1-p%2-%3dpi")
                                                             .arg(QFileInfo(pdf).completeBaseName())
                                                             .arg(page)
                                                             .arg(dpi);
    // With -singlefile no page number is added to the name, so the result is exactly base plus
    // ".pbm".
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-mono"),
                                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                     QString::number(page), QStringLiteral("-singlefile"), pdf, base});
    // pdftoppm writes a black-and-white PBM with -mono; zbarimg and the eye read PNG alike.
    const QString png = base + QStringLiteral(".png");
    run(QStringLiteral("convert"), {base + QStringLiteral(".pbm"), png});
    return png;
}

QStringList PdfBarcodes(const QString& pdf, int page, int dpi)
{
    const QString image = PdfPageImage(pdf, page, dpi);
    // The exit code is not looked at: a page where zbarimg finds nothing gives an empty list.
    QStringList found = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image}).split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    found.removeDuplicates();
    return found;
}
