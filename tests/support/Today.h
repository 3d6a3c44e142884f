#pragma once

#include <QThread>
#include <QTime>

// Waits out the last minute of a day, so that a test that reads today's date and then has a
// window read it reads one day, also when it runs at midnight.
inline void AwayFromMidnight()
{
    constexpr int longestTestSeconds = 60;
    const int left = QTime::currentTime().secsTo(QTime(23, 59, 59, 999));
    if (left < longestTestSeconds)
        QThread::sleep(unsigned(left + 2));
}
