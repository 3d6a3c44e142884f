#include "Spooler.h"

#include <QPrinterInfo>
#include <QRegularExpression>
#include <cmath>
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

QString lastError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// What the queue says of itself before anything is sent: a stopped printer would hold the
// job until someone starts it again, long after the customer has gone.
void checkReady(const QString& printer, const Dest& d)
{
    if (d.option("printer-state") == u"5")
        throw PrintFailure(QStringLiteral("打印机 \"%1\" 已停止, 没有打印。%2请打开打印机或在系统的打印机设置中恢复它, 然后再打印。")
                               .arg(printer, d.option("printer-state-message").isEmpty()
                                                 ? QString()
                                                 : QStringLiteral("(%1) ").arg(d.option("printer-state-message"))));
    if (d.option("printer-is-accepting-jobs") == u"false")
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
// the range it takes (roll paper as long as the receipt).
QByteArray mediaFor(const QString& printer, const Dest& d, const QSizeF& mm)
{
    ipp_attribute_t* media = d.info ? cupsFindDestSupported(CUPS_HTTP_DEFAULT, d.dest, d.info, CUPS_MEDIA) : nullptr;
    std::optional<QSizeF> least;
    std::optional<QSizeF> most;
    for (int i = 0; i < ippGetCount(media); ++i) {
        const QString name = QString::fromUtf8(ippGetString(media, i, nullptr));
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
    return QStringLiteral("Custom.%1x%2mm").arg(mm.width(), 0, 'f', 2).arg(mm.height(), 0, 'f', 2).toUtf8();
}

class CupsSpooler : public Spooler {
public:
    int send(const QString& printer, const Printout& p, const std::function<void()>& tick) override
    {
        const QByteArray name = printer.toUtf8();
        Dest d;
        d.dest = printer.isEmpty() ? nullptr : cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
        if (!d.dest)
            throw noPrinter(printer);
        checkReady(printer, d);
        d.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, d.dest);
        const QByteArray media = mediaFor(printer, d, p.pageMm);
        const QByteArray pdf = PrintoutPdf(p, tick);

        cups_option_t* options = nullptr;
        int count = cupsAddOption("media", media.constData(), 0, &options);
        count = cupsAddOption("print-scaling", "none", count, &options);
        const QByteArray title = p.title.toUtf8();
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name.constData(), title.constData(), count, options);
        cupsFreeOptions(count, options);
        if (job == 0)
            throw refused(printer);
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, name.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
                != HTTP_STATUS_CONTINUE
            || cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), size_t(pdf.size())) != HTTP_STATUS_CONTINUE
            || cupsFinishDocument(CUPS_HTTP_DEFAULT, name.constData()) != IPP_STATUS_OK) {
            const PrintFailure failure = refused(printer);
            cupsCancelJob2(CUPS_HTTP_DEFAULT, name.constData(), job, 1);
            throw failure;
        }
        return job;
    }

private:
    static PrintFailure refused(const QString& printer)
    {
        return PrintFailure(QStringLiteral("打印机 \"%1\" 没有接受打印任务, 没有打印。\n%2").arg(printer, lastError()));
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
