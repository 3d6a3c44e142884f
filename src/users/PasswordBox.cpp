/*
 * Builds a line edit that masks its input with character 42, the asterisk.
 */
#include "PasswordBox.h"

#include <QLineEdit>

QLineEdit* PasswordBox(QWidget* parent, const QString& name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    return box;
}
