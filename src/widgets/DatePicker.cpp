/*
 * Builds a named date box that starts on today's date.
 */
#include "DatePicker.h"

#include <QDateEdit>

QDateEdit* DatePicker(QWidget* parent, const QString& name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    return picker;
}
