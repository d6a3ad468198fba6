#include "kernel/OleDate.h"

#include <cmath>

namespace {
const QDate kOleEpoch(1899, 12, 30);
constexpr double kMaxOleDays = 2958465.0; // 31 December 9999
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

QDateTime FromOleDate(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxOleDays)
        return {};
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * kSecondsPerDay * 1000.0));
    qint64 days = qint64(whole);
    if (ms >= qint64(kSecondsPerDay) * 1000) { // rounding reached the next day
        ms -= qint64(kSecondsPerDay) * 1000;
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kOleEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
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
