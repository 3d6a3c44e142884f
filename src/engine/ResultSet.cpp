/*
 * Looks fields up by name and changes whole records. The named value() and text() pass through
 * knownField, which turns the -1 of fieldIndex into a ProgrammingError, before they use the index
 * overloads. A record lies spread over the columns, so removing or replacing one visits each
 * column at the same position.
 */
#include "ResultSet.h"

#include "Failure.h"

ResultSet::ResultSet(QStringList names) : names_(std::move(names)), columns_(size_t(names_.size()))
{
}

int ResultSet::fieldIndex(const QString& name) const
{
    // Among names that differ only in letter case the first wins.
    for (int i = 0; i < fieldCount(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ResultSet::knownField(const QString& name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw ProgrammingError(QStringLiteral("no such column: %1").arg(name));
    return field;
}

QVariant ResultSet::value(int record, const QString& name) const
{
    return value(record, knownField(name));
}

QString ResultSet::text(int record, const QString& name) const
{
    return text(record, knownField(name));
}

void ResultSet::removeRecord(int record)
{
    for (ResultColumn& column : columns_)
        column.remove(record);
}

void ResultSet::replaceRecord(int record, const ResultSet& oneRow)
{
    // Checked before the first column changes, so a refusal leaves the record whole.
    if (oneRow.fieldCount() != fieldCount() || oneRow.recordCount() != 1)
        throw ProgrammingError(QStringLiteral("a record is replaced by one record of %1 fields, not by %2 of %3 fields")
                          .arg(fieldCount()).arg(oneRow.recordCount()).arg(oneRow.fieldCount()));
    for (int field = 0; field < fieldCount(); ++field)
        columns_[size_t(field)].replace(record, oneRow.value(0, field));
}
