#pragma once
// Runs the event loop until a condition holds, at most a minute (an upper bound only: it returns as soon as the
// condition holds).

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

inline bool WaitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}
