/*
 * Checks the naming of automatic backups and the choice of which to delete, on plain lists of
 * names and a given current time, so no folder or clock is touched. Small helpers turn time texts
 * into the names AutoBackupName gives, and the data tables feed these to the two tests. One test
 * reads names back into times, the other compares the list from BackupsToRemove with the expected
 * one, order included.
 */
#include "BackupRotation.h"

#include <QTest>

namespace {

// A text that does not fit the format gives an invalid QDateTime, which the names table uses to
// mean "not a backup name", so a typing slip here could turn an expectation round.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString named(const char* text)
{
    return AutoBackupName(at(text));
}

QStringList backupsAt(std::initializer_list<const char*> times)
{
    QStringList out;
    for (const char* t : times)
        out << named(t);
    return out;
}

// One backup a day at 18:00 from the first day on, for days days.
QStringList daily(const char* first, int days)
{
    QStringList out;
    const QDateTime start = at(first);
    for (int i = 0; i < days; ++i)
        out << AutoBackupName(start.addDays(i));
    return out;
}

} // namespace

class tst_backuprotation : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void removes_data();
    void removes();
};

void tst_backuprotation::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("when"); // invalid: not one of ours
    QTest::newRow("ours") << "kestrova-20261226-140502.baf" << at("2026-12-26 14:05:02");
    QTest::newRow("leap day") << "kestrova-20240229-000000.baf" << at("2024-02-29 00:00:00");
    // The digits fit the pattern, but 2023 has no 29 February, so the date itself has to be
    // checked too.
    QTest::newRow("no such day") << "kestrova-20230229-000000.baf" << QDateTime();
    QTest::newRow("no such hour") << "kestrova-20261226-250000.baf" << QDateTime();
    QTest::newRow("a manual backup") << "店铺 备份.baf" << QDateTime();
    QTest::newRow("another suffix") << "kestrova-20261226-140502.baf.bak" << QDateTime();
    // A full backup name stands at the front, so matching only the beginning would wrongly accept
    // it.
    QTest::newRow("a temporary copy") << "kestrova-20261226-140502.baf.kestrova-a1B2c3.tmp" << QDateTime();
    QTest::newRow("letter case") << "Kestrova-20261226-140502.BAF" << QDateTime();
    QTest::newRow("a word before") << "old-kestrova-20261226-140502.baf" << QDateTime();
    QTest::newRow("seconds missing") << "kestrova-20261226-1405.baf" << QDateTime();
}

void tst_backuprotation::names()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, when);
    const std::optional<QDateTime> read = AutoBackupTime(name);
    // An invalid expected time stands for no result at all.
    QCOMPARE(read.has_value(), when.isValid());
    if (read) {
        QCOMPARE(read->date(), when.date());
        QCOMPARE(read->time(), when.time());
        // Writing the time again must give the same name, so reading and naming cannot drift
        // apart.
        QCOMPARE(AutoBackupName(when), name);
    }
}

void tst_backuprotation::removes_data()
{
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("monthly");
    QTest::addColumn<QStringList>("removed");

    const QStringList thirtyOne = daily("2026-11-01 18:00:00", 31); // 1 Nov … 1 Dec
    QTest::newRow("within the days kept") << daily("2026-11-01 18:00:00", 30) << at("2026-11-30 19:00:00") << 30 << 0
                                          << QStringList();
    // 31 days with 30 kept leaves 2 Nov to 1 Dec, so only 1 Nov goes.
    QTest::newRow("one day too many") << thirtyOne << at("2026-12-01 19:00:00") << 30 << 0
                                      << QStringList{named("2026-11-01 18:00:00")};
    // November's newest (30 Nov) is kept as a day already, so the monthly one adds nothing.
    QTest::newRow("the month's newest is a kept day") << thirtyOne << at("2026-12-01 19:00:00") << 30 << 12
                                                      << QStringList{named("2026-11-01 18:00:00")};
    // 5 March is the one day kept; 28 February and 31 January stay as the newest of their months.
    // The expected names run from newest to oldest, and the result must too.
    QTest::newRow("older months keep their newest")
        << backupsAt({"2026-01-10 18:00:00", "2026-01-31 18:00:00", "2026-02-01 18:00:00", "2026-02-28 18:00:00",
                  "2026-03-05 18:00:00"})
        << at("2026-03-05 19:00:00") << 1 << 12
        << backupsAt({"2026-02-01 18:00:00", "2026-01-10 18:00:00"});
    // The current month uses up one of the two monthly places although its backup is already kept
    // as a day: January and December stay, November and October go.
    QTest::newRow("months beyond the count go")
        << backupsAt({"2025-10-31 18:00:00", "2025-11-30 18:00:00", "2025-12-31 18:00:00", "2026-01-02 18:00:00"})
        << at("2026-01-02 19:00:00") << 1 << 2 << backupsAt({"2025-11-30 18:00:00", "2025-10-31 18:00:00"});
    QTest::newRow("across a year's end the months are apart")
        << backupsAt({"2025-01-15 18:00:00", "2026-01-15 18:00:00"}) << at("2026-01-15 19:00:00") << 1 << 1
        << backupsAt({"2025-01-15 18:00:00"});
    // Two days are kept, not two files: 21:30 stands for the 26th and 21:00 for the 25th, so the
    // earlier two of the 26th go.
    QTest::newRow("several in a day: the newest counts")
        << backupsAt({"2026-12-26 09:00:00", "2026-12-26 18:00:00", "2026-12-26 21:30:00", "2026-12-25 21:00:00"})
        << at("2026-12-26 22:00:00") << 2 << 0 << backupsAt({"2026-12-26 18:00:00", "2026-12-26 09:00:00"});
    // The days kept are days that have a backup: a shop closed for weeks loses none of its last ones.
    QTest::newRow("a long pause keeps the latest days")
        << backupsAt({"2026-01-01 18:00:00", "2026-01-02 18:00:00", "2026-01-03 18:00:00"}) << at("2026-06-01 10:00:00")
        << 3 << 0 << QStringList();
    // Were the foreign names counted, one could take the single day's place. The last one has
    // month 13, so it is no backup name despite its shape.
    QTest::newRow("other files are never counted or removed")
        << (QStringList{named("2026-12-24 18:00:00"), named("2026-12-25 18:00:00"), "kestrova-20200101-000000.baf.bak",
                        "店铺.baf", "config-before-restore.baf", "kestrova-20201301-000000.baf"})
        << at("2026-12-25 19:00:00") << 1 << 0 << backupsAt({"2026-12-24 18:00:00"});
    // The clock was put back (to 2026-03-01) after backups up to 2026-12-20 were made: those
    // are left alone and the new ones rotate among themselves.
    QTest::newRow("clock put back: later names stay")
        << (daily("2026-12-16 18:00:00", 5) + backupsAt({"2026-02-27 18:00:00", "2026-02-28 18:00:00", "2026-03-01 09:00:00"}))
        << at("2026-03-01 10:00:00") << 2 << 0
        << backupsAt({"2026-02-27 18:00:00"});
    QTest::newRow("clock put back: nothing but later names") << daily("2026-12-16 18:00:00", 5) << at("2026-03-01 10:00:00")
                                                             << 1 << 0 << QStringList();
    // A name equal to now is not a later one: it fills the single day, so the 25th goes. Taken as
    // later, it would be passed over and the 25th kept.
    QTest::newRow("a backup of this very second is kept") << backupsAt({"2026-12-26 14:00:00", "2026-12-25 14:00:00"})
                                                          << at("2026-12-26 14:00:00") << 1 << 0
                                                          << backupsAt({"2026-12-25 14:00:00"});
}

void tst_backuprotation::removes()
{
    QFETCH(QStringList, folder);
    QFETCH(QDateTime, now);
    QFETCH(int, daily);
    QFETCH(int, monthly);
    QFETCH(QStringList, removed);
    // Both limits are plain ints given by position, days first and months second, so swapping them
    // would still compile.
    QCOMPARE(BackupsToRemove(folder, now, {daily, monthly}), removed);
}

QTEST_APPLESS_MAIN(tst_backuprotation)
#include "tst_backuprotation.moc"
