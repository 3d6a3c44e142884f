#pragma once

#include <QString>

class QDateEdit;
class QPushButton;
class QWidget;

// What the record windows share: a date picker on today and the "搜" button.
QDateEdit* DatePicker(QWidget* parent, const QString& name);
QPushButton* SearchButton(QWidget* parent, const QString& name);
