/*
 * Compares the clock's local time of day with the alarm second at every timer tick. Each change of
 * the enabled state or the interval goes through update, which restarts the timer or stops it.
 */
#include "platform/clock/TAlClock.h"

#include "platform/clock/TClock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

TAlClock::TAlClock(QObject* parent, TClock* clock)
    : QObject(parent)
    , clock_(clock ? clock : &TClock::Instance())
{
    connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
    update();
}

void TAlClock::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    update();
}

void TAlClock::SetAlarmTime(const QTime& time)
{
    alarmTime_ = time.isValid() ? time : QTime(0, 0);
}

void TAlClock::SetAlarmTime(double oleDateTime)
{
    // The fraction of the day, to the millisecond.
    double fraction = oleDateTime - std::floor(oleDateTime);
    // Infinity or NaN as input ends up as NaN here and means midnight.
    if (!std::isfinite(fraction))
        fraction = 0;
    // 0.75 gives 64800000 ms, 18:00. A fraction just below 1 can round to 86400000, which is no
    // valid time of day, hence the clamp.
    const int ms = std::clamp(int(std::llround(fraction * 86400000.0)), 0, 86399999);
    alarmTime_ = QTime::fromMSecsSinceStartOfDay(ms);
}

void TAlClock::SetCheckT(int ms)
{
    checkT_ = ms;
    update();
}

void TAlClock::update()
{
    if (enabled_ && checkT_ > 0)
        timer_.start(checkT_);
    else
        timer_.stop();
}

bool TAlClock::Check()
{
    const QTime now = QDateTime::fromMSecsSinceEpoch(clock_->WallMs()).time();
    if (now.hour() != alarmTime_.hour() || now.minute() != alarmTime_.minute() || now.second() != alarmTime_.second())
        return false;
    if (OnAlarm)
        OnAlarm(this);
    return true;
}
