#include "kernel/OleDate.h"

#include <QTimeZone>

#include <cmath>

namespace {
const QDate kOleEpoch(1899, 12, 30);
constexpr double kMaxOleDays = 2958465.0; // 31 December 9999

// The local zone, read once per process (TZ and /etc/localtime as they are at the first date): a local
// QDateTime would ask the C library for the zone again, a stat of /etc/localtime, for every value.
const QTimeZone& localZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}
} // namespace

double ToOleDate(const QDate& date, const QTime& time)
{
    const double days = double(kOleEpoch.daysTo(date));
    const double frac = time.isValid() ? time.msecsSinceStartOfDay() / (kSecondsPerDay * 1000.0) : 0.0;
    // Before the epoch the fraction still counts forward in the OLE form: -1.25 is 29 Dec 1899 06:00.
    return days >= 0 ? days + frac : days - frac;
}

double ToOleDate(const QDateTime& dateTime)
{
    return ToOleDate(dateTime.date(), dateTime.time());
}

bool OleDateParts(double value, QDate* date, QTime* time)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxOleDays)
        return false;
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * kSecondsPerDay * 1000.0));
    qint64 days = qint64(whole);
    if (ms >= qint64(kSecondsPerDay) * 1000) { // rounding reached the next day
        ms -= qint64(kSecondsPerDay) * 1000;
        days += value >= 0 ? 1 : -1;
    }
    *date = kOleEpoch.addDays(days);
    *time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return true;
}

QDateTime FromOleDate(double value)
{
    QDate date;
    QTime time;
    if (!OleDateParts(value, &date, &time))
        return {};
    const QTimeZone& zone = localZone();
    return zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
}

double OleNow()
{
    return ToOleDate(QDateTime::currentDateTime());
}

double OleDatePart(double value)
{
    return std::trunc(value);
}

double OleTimePart(double value)
{
    return std::fabs(value - std::trunc(value));
}
