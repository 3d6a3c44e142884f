/*
 * Reads and edits a result kept as one flat run of values, row after row, and turns single values
 * into display text. A lookup by name first goes through fieldIndex, then through the header's
 * arithmetic, where a cell sits at record * fieldCount() + field.
 */
#include "ResultSet.h"

#include "DbError.h"
#include "NumberFormat.h"

#include <QDate>
#include <QLocale>

int ResultSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fieldCount(); ++i)
        if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QVariant& ResultSet::value(int record, const QString& name) const
{
    const int field = fieldIndex(name);
    if (field < 0)
        throw DbError(QStringLiteral("no such column: %1").arg(name));
    return value(record, field);
}

QString ResultSet::text(int record, const QString& name) const
{
    return displayText(value(record, name));
}

void ResultSet::removeRecord(int record)
{
    // With 3 fields, record 2 covers offsets 6 to 8, and later records move down by one. The
    // record must exist.
    const auto first = values_.begin() + ptrdiff_t(record) * fieldCount();
    values_.erase(first, first + fieldCount());
}

void ResultSet::replaceRecord(int record, const ResultSet& row)
{
    // Checked before the first write, so a refused row leaves the record untouched. Only the
    // number of fields is compared, not their names.
    if (row.fieldCount() != fieldCount() || row.isEmpty())
        throw DbError(QStringLiteral("replacement row does not fit the result"));
    for (int f = 0; f < fieldCount(); ++f)
        values_[size_t(record) * size_t(fieldCount()) + size_t(f)] = row.value(0, f);
}

QString displayText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Double:
        return NumberText(value.toDouble());
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}
