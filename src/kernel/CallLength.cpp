/*
 * Converts call lengths to whole seconds and formats them; zero and negative lengths give 0.
 */
#include "kernel/CallLength.h"

#include <cmath>

qint64 CallSeconds(double days)
{
    const double seconds = days * 86400.0;
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    if (seconds >= 9e15) // far beyond any call; keeps the conversion defined
        return qint64(9e15);
    return qint64(std::llround(seconds));
}

qint64 CallSecondsOfMs(qint64 ms)
{
    // Adding 500 before the division rounds a half up: 12750 gives 13250 / 1000 = 13.
    return ms <= 0 ? 0 : (ms + 500) / 1000;
}

QString CallLengthText(qint64 seconds)
{
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}
