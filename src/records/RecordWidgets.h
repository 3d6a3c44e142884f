#pragma once

#include <QString>

class QPushButton;
class QWidget;

// What the record windows share: the "搜" button. (Their date pickers are the shared
// widgets' DatePicker.)
QPushButton* SearchButton(QWidget* parent, const QString& name);
