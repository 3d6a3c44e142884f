/*
 * Narrows a view from both ends; text of spaces alone ends up empty.
 */
#include "Text.h"

QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && text.front() == u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    return text;
}

QString TrimBlanks(const QString& text)
{
    const QStringView trimmed = TrimBlanks(QStringView(text));
    // Nothing was cut: the original is shared, not copied.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
