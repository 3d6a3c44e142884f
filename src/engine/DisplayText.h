#pragma once

#include <QString>
#include <QVariant>

// The text a cell shows: null as empty, numbers as NumberText, dates in the short form.
QString displayText(const QVariant& value);
