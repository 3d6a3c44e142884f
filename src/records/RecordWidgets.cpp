/*
 * Builds a named button and restyles it through a copy of its font, which takes effect only at
 * setFont.
 */
#include "RecordWidgets.h"

#include "Widgets.h"

#include <QPushButton>

QPushButton* SearchButton(QWidget* parent, const QString& name)
{
    QPushButton* button = NamedButton(parent, name, QStringLiteral("搜"));
    QFont font = button->font();
    font.setFamilies(FontFamiliesFor(QStringLiteral("华文行楷"), font.family()));
    font.setPointSizeF(15);
    button->setFont(font);
    return button;
}
