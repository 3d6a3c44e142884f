#pragma once

#include <QString>

class QDateEdit;
class QWidget;

// A date box of that objectName on today, with the calendar to pick from.
QDateEdit* DatePicker(QWidget* parent, const QString& name);
