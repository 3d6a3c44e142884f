#include "BackupRotation.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>
#include <vector>

namespace {

const QString nameFormat = QStringLiteral("yyyyMMdd-HHmmss");

struct Dated {
    QString name;
    QDateTime when;
};

// The automatic backups among the names, newest first (equal times by name, so that the
// order never depends on the listing's).
std::vector<Dated> datedNewestFirst(const QStringList& fileNames)
{
    std::vector<Dated> dated;
    for (const QString& name : fileNames)
        if (const std::optional<QDateTime> when = AutoBackupTime(name))
            dated.push_back({name, *when});
    std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        return a.when != b.when ? a.when > b.when : a.name > b.name;
    });
    return dated;
}

// Marks the newest backup of each of the latest `count` periods (days or months) as kept.
template <class PeriodOf>
void keepNewestOfPeriods(const std::vector<Dated>& newestFirst, int count, PeriodOf periodOf, std::set<QString>& kept)
{
    std::set<qint64> seen;
    for (const Dated& d : newestFirst) {
        if (int(seen.size()) >= count)
            return;
        if (seen.insert(periodOf(d.when.date())).second)
            kept.insert(d.name);
    }
}

} // namespace

QString AutoBackupName(const QDateTime& when)
{
    return QStringLiteral("kestrova-%1.baf").arg(when.toString(nameFormat));
}

std::optional<QDateTime> AutoBackupTime(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^kestrova-(\\d{8})-(\\d{6})\\.baf$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    // Read as the wall-clock time it names, so that a summer-time change makes no name invalid.
    const QDate day = QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(m.captured(2), QStringLiteral("HHmmss"));
    const QDateTime when(day, time, Qt::UTC);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return when;
}

QStringList BackupsToRemove(const QStringList& fileNames, const QDateTime& now, const KeptBackups& keep)
{
    const QDateTime wallClock(now.date(), now.time(), Qt::UTC);
    std::vector<Dated> past;
    for (Dated& d : datedNewestFirst(fileNames))
        if (d.when <= wallClock)
            past.push_back(std::move(d));
    std::set<QString> kept;
    keepNewestOfPeriods(past, keep.daily, [](const QDate& day) { return day.toJulianDay(); }, kept);
    keepNewestOfPeriods(past, keep.monthly, [](const QDate& day) { return qint64(day.year()) * 12 + day.month(); }, kept);
    QStringList remove;
    for (const Dated& d : past)
        if (!kept.count(d.name))
            remove << d.name;
    return remove;
}

QStringList AutoBackupsNewestFirst(const QStringList& fileNames)
{
    QStringList names;
    for (const Dated& d : datedNewestFirst(fileNames))
        names << d.name;
    return names;
}
