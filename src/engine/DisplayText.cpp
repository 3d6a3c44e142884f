/*
 * Picks a cell's wording by the type the variant holds.
 */
#include "DisplayText.h"

#include "NumberFormat.h"

#include <QDate>
#include <QLocale>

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
        // Follows the default locale, so a date's order and separators vary with it, while the
        // integers above are never grouped.
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}
