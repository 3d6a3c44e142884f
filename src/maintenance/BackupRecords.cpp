/*
 * RecordBackup and LastBackup turn a BackupRecord into a row of beifenjilu and back, so their
 * columns and time format must change together.
 */
#include "BackupRecords.h"

#include "Database.h"

#include <QDir>
#include <QSysInfo>

namespace {

// Holds no milliseconds or zone: a time read back is whole seconds in the reading computer's local
// time.
const QString timeForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

void RecordBackup(Database& db, const BackupRecord& record)
{
    // On Windows the path is stored with backslashes, so LastBackup returns it that way.
    db.exec(QStringLiteral("insert into beifenjilu (bShijian, bDaxiao, bWeizhi, bDiannao, bZidong) values (?, ?, ?, ?, ?)"),
            {record.when.toString(timeForm), record.size, QDir::toNativeSeparators(record.place), record.computer,
             record.automatic ? 1 : 0});
}

std::optional<BackupRecord> LastBackup(const Database& db)
{
    // By the order they were recorded: a clock put back must not hide the backups after it.
    const ResultSet rs = db.query(
        QStringLiteral("select bShijian, bDaxiao, bWeizhi, bDiannao, bZidong from beifenjilu order by BID desc limit 1"));
    if (rs.isEmpty())
        return std::nullopt;
    // Indexes follow the select's column order; a time not in timeForm gives an invalid QDateTime,
    // not an error.
    return BackupRecord{QDateTime::fromString(rs.text(0, 0), timeForm), rs.value(0, 1).toLongLong(), rs.text(0, 2),
                        rs.text(0, 3), rs.value(0, 4).toInt() != 0};
}

QString ThisComputer()
{
    return QSysInfo::machineHostName();
}
