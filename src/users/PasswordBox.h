#pragma once

class QLineEdit;
class QString;
class QWidget;

// A text box that shows "*" for every character typed, as the shop's boxes always have.
QLineEdit* PasswordBox(QWidget* parent, const QString& name);
