/*
 * Paints a light gradient with two lines of text over it, sized from the widget's current height
 * at each repaint.
 */
#include "Picture.h"

#include <QLinearGradient>
#include <QPainter>

void Picture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient sky(rect().topLeft(), rect().bottomRight());
    sky.setColorAt(0, QColor(236, 244, 252));
    sky.setColorAt(1, QColor(196, 218, 238));
    p.fillRect(rect(), sky);

    QFont font = p.font();
    font.setPointSize(qMax(12, height() / 9));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 170));
    // At height 360 the bottom edge moves up by 72, so this 40-point text centres near 144 instead
    // of 180.
    p.drawText(rect().adjusted(0, 0, 0, -height() / 5), Qt::AlignCenter, QStringLiteral("Kestrova"));
    font.setPointSize(qMax(9, height() / 28));
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(70, 100, 140));
    p.drawText(rect().adjusted(0, height() / 6, 0, 0), Qt::AlignCenter, QStringLiteral("服装店进销存管理"));
}
