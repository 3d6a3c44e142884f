#include "Spooler.h"

#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>
#include <future>
#include <optional>

#ifdef KESTROVA_HAVE_CUPS
#include <cups/cups.h>
#else
#include <QPageSize>
#include <QPrinter>
#endif

namespace {

Spooler* replaced = nullptr;

QString sizeText(const QSizeF& mm)
{
    return QStringLiteral("%1 × %2 mm").arg(mm.width(), 0, 'g', 4).arg(mm.height(), 0, 'g', 4);
}

PrintFailure noPrinter(const QString& printer)
{
    if (printer.isEmpty())
        return PrintFailure(QStringLiteral("没有选择打印机。请在 系统设置 → 店铺信息 中选择一台打印机。"));
    return PrintFailure(QStringLiteral("找不到打印机 \"%1\"。请检查它是否已在系统中安装, 或在 系统设置 → 店铺信息 中另选一台。")
                            .arg(printer));
}

PrintFailure wrongPaper(const QString& printer, const QSizeF& mm)
{
    return PrintFailure(QStringLiteral("打印机 \"%1\" 不能使用 %2 的纸, 没有打印。请换一种纸张尺寸, 或另选一台打印机。")
                            .arg(printer, sizeText(mm)));
}

#ifdef KESTROVA_HAVE_CUPS

struct Dest {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Dest()
    {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
    QString option(const char* name) const
    {
        return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
    }
};

struct Ipp {
    ipp_t* ipp = nullptr;
    ~Ipp() { ippDelete(ipp); }
    QString text(const char* name) const
    {
        ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
        return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
    }
};

// What a queue says of itself that a job depends on.
struct QueueState {
    int state = IPP_PSTATE_IDLE;
    QString message;
    bool accepting = true;
    QStringList media;
};

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

PrintFailure refused(const QString& printer)
{
    return PrintFailure(QStringLiteral("打印机 \"%1\" 没有接受打印任务, 没有打印。\n%2").arg(printer, lastError()));
}

// A stopped printer would hold the job until someone starts it again, long after the
// customer has gone.
void checkReady(const QString& printer, const QueueState& q)
{
    if (q.state == IPP_PSTATE_STOPPED)
        throw PrintFailure(QStringLiteral("打印机 \"%1\" 已停止, 没有打印。%2请打开打印机或在系统的打印机设置中恢复它, 然后再打印。")
                               .arg(printer, q.message.isEmpty() ? QString() : QStringLiteral("(%1) ").arg(q.message)));
    if (!q.accepting)
        throw PrintFailure(QStringLiteral("打印机 \"%1\" 拒绝接受打印任务, 没有打印。").arg(printer));
}

// A size of a media name, "iso_a4_210x297mm" or "custom_min_0.5x0.5in", in millimetres.
std::optional<QSizeF> mediaSize(const QString& name)
{
    static const QRegularExpression size(QStringLiteral("_([0-9.]+)x([0-9.]+)(mm|in)$"));
    const QRegularExpressionMatch m = size.match(name);
    if (!m.hasMatch())
        return std::nullopt;
    const double unit = m.captured(3) == u"in" ? 25.4 : 1;
    return QSizeF(m.captured(1).toDouble() * unit, m.captured(2).toDouble() * unit);
}

bool near(const QSizeF& a, const QSizeF& b)
{
    return std::abs(a.width() - b.width()) < 0.5 && std::abs(a.height() - b.height()) < 0.5;
}

// What to ask the queue for: the paper of its own of that size, else a custom size within
// the range it takes (roll paper as long as the receipt). A destination that names no paper
// at all (a class of printers) is asked for the size and its member decides.
QByteArray mediaFor(const QString& printer, const QStringList& media, const QSizeF& mm)
{
    const QByteArray custom =
        QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'f', 2).arg(mm.height(), 0, 'f', 2).toUtf8();
    if (media.isEmpty())
        return custom;
    std::optional<QSizeF> least;
    std::optional<QSizeF> most;
    for (const QString& name : media) {
        const std::optional<QSizeF> size = mediaSize(name);
        if (!size)
            continue;
        if (name.startsWith(u"custom_min_"))
            least = size;
        else if (name.startsWith(u"custom_max_"))
            most = size;
        else if (near(*size, mm))
            return name.toUtf8();
    }
    const double slack = 0.05;
    if (!least || !most || mm.width() + slack < least->width() || mm.height() + slack < least->height()
        || mm.width() - slack > most->width() || mm.height() - slack > most->height())
        throw wrongPaper(printer, mm);
    return custom;
}

QByteArray localUri(const QByteArray& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     name.constData());
    return uri;
}

// A queue of the local server asked for what a job needs, in one small request: the
// destination's whole description (cupsCopyDestInfo) costs several times what a receipt's
// drawing does. None when the server has no such queue (a class, a printer found on the
// network and not yet set up), which the destination's own way reaches.
std::optional<QueueState> localQueue(const QByteArray& name)
{
    static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs",
                                         "media-supported"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, localUri(name).constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 4, nullptr, wanted);
    const Ipp answer{cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")};
    if (!answer.ipp || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        return std::nullopt;
    QueueState q;
    if (ipp_attribute_t* a = ippFindAttribute(answer.ipp, "printer-state", IPP_TAG_ENUM))
        q.state = ippGetInteger(a, 0);
    q.message = answer.text("printer-state-message");
    if (ipp_attribute_t* a = ippFindAttribute(answer.ipp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        q.accepting = ippGetBoolean(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(answer.ipp, "media-supported", IPP_TAG_ZERO))
        for (int i = 0; i < ippGetCount(a); ++i)
            q.media << QString::fromUtf8(ippGetString(a, i, nullptr));
    return q;
}

// The job's options, the same on either way.
struct JobOptions {
    cups_option_t* options = nullptr;
    int count = 0;
    explicit JobOptions(const QByteArray& media)
    {
        count = cupsAddOption("media", media.constData(), count, &options);
        count = cupsAddOption("print-scaling", "none", count, &options);
    }
    ~JobOptions() { cupsFreeOptions(count, options); }
};

// A job on a local queue, made by a request of its own: cupsCreateJob would ask for the
// destination's whole description again.
int createJob(const QString& printer, const QByteArray& name, const QByteArray& title, const QSizeF& pageMm)
{
    const std::optional<QueueState> queue = localQueue(name);
    if (!queue)
        return 0;
    checkReady(printer, *queue);
    const JobOptions o(mediaFor(printer, queue->media, pageMm));
    ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, localUri(name).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cupsEncodeOptions2(request, o.count, o.options, IPP_TAG_JOB);
    const Ipp answer{cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")};
    ipp_attribute_t* id = ippFindAttribute(answer.ipp, "job-id", IPP_TAG_INTEGER);
    if (!answer.ipp || cupsLastError() > IPP_STATUS_OK_CONFLICTING || !id)
        throw refused(printer);
    return ippGetInteger(id, 0);
}

void sendDocument(const QString& printer, const QByteArray& name, const QByteArray& title, int job, const QByteArray& pdf)
{
    if (pdf.isEmpty()
        || cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
               != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) > IPP_STATUS_OK_CONFLICTING) {
        const PrintFailure failure = refused(printer);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 1);
        throw failure;
    }
}

// The destination's own way, for what is not a queue of the local server: the destination
// found (on the network too), its description, a job made and the document sent to it.
int printToDest(const QString& printer, const QByteArray& name, const QByteArray& title, const QSizeF& pageMm,
                const QByteArray& pdf)
{
    Dest d;
    d.dest = printer.isEmpty() ? nullptr : cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!d.dest)
        throw noPrinter(printer);
    checkReady(printer, {d.option("printer-state").toInt(), d.option("printer-state-message"),
                         d.option("printer-is-accepting-jobs") != u"false", {}});
    d.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
    QStringList media;
    ipp_attribute_t* supported = d.info ? cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA) : nullptr;
    for (int i = 0; i < ippGetCount(supported); ++i)
        media << QString::fromUtf8(ippGetString(supported, i, nullptr));
    const JobOptions o(mediaFor(printer, media, pageMm));

    int job = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, d.dest, d.info, &job, title.constData(), o.count, o.options)
            > IPP_STATUS_OK_CONFLICTING
        || job == 0)
        throw refused(printer);
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, d.dest, d.info, job, title.constData(), CUPS_FORMAT_PDF, 0, nullptr, 1)
            != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE
        || cupsFinishDestDocument(CUPS_HTTP_DEFAULT, d.dest, d.info) > IPP_STATUS_OK_CONFLICTING) {
        const PrintFailure failure = refused(printer);
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, d.dest, job);
        throw failure;
    }
    return job;
}

class CupsSpooler : public Spooler {
public:
    int send(const QString& printer, const Printout& p, const std::function<void()>& tick) override
    {
        if (printer.isEmpty())
            throw noPrinter(printer);
        const QByteArray name = printer.toUtf8();
        const QByteArray title = p.title.toUtf8();
        // The queue is asked and the job made (on a connection of that thread's own) while
        // the page is drawn, so that the counter waits for little more than the drawing.
        std::future<int> created = std::async(std::launch::async, createJob, printer, name, title, p.pageMm);
        const QByteArray pdf = PrintoutPdf(p, tick);
        const int job = created.get();
        if (job == 0)
            return printToDest(printer, name, title, p.pageMm, pdf);
        sendDocument(printer, name, title, job, pdf);
        return job;
    }
};

#else

// Without CUPS (Windows) the job goes through Qt's printer support, which says less of
// what went wrong.
class QtSpooler : public Spooler {
public:
    int send(const QString& printer, const Printout& p, const std::function<void()>& tick) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (printer.isEmpty() || info.isNull())
            throw noPrinter(printer);
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(p.title);
        device.setFullPage(true);
        if (!device.setPageSize(QPageSize(p.pageMm, QPageSize::Millimeter, p.title, QPageSize::ExactMatch)))
            throw wrongPaper(printer, p.pageMm);
        if (!PaintPrintout(device, p, tick))
            throw PrintFailure(QStringLiteral("打印机 \"%1\" 无法开始打印, 没有打印。").arg(printer));
        return 0;
    }
};

#endif

} // namespace

Spooler& SystemSpooler()
{
#ifdef KESTROVA_HAVE_CUPS
    static CupsSpooler spooler;
#else
    static QtSpooler spooler;
#endif
    return spooler;
}

Spooler& CurrentSpooler()
{
    return replaced ? *replaced : SystemSpooler();
}

void UseSpooler(Spooler* spooler)
{
    replaced = spooler;
}

QStringList Spooler::printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

QStringList PrinterNames()
{
    return CurrentSpooler().printers();
}
