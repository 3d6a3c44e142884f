/*
 * Builds a small version dialog from two centred labels in a vertical layout, each with its own
 * font family and point size.
 */
#include "frmxtbb.h"

#include "Widgets.h"

#include <QLabel>
#include <QVBoxLayout>

frmxtbb::frmxtbb(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmxtbb"));
    setWindowTitle(QStringLiteral("系统版本"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(NamedLabel(this, "Label1", "Kestrova", "华文行楷", 21.75), 0, Qt::AlignCenter);
    layout->addWidget(NamedLabel(this, "Label2", "版本V2.0", "华文彩云", 18), 0, Qt::AlignCenter);
    resize(320, 160);
}
