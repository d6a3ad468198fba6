// The daily alarm on an injected clock, at times of day away from midnight: a day of ticks every CheckT
// milliseconds raises the alarm in its second only, and the next day again.

#include "platform/clock/TAlClock.h"
#include "platform/clock/TClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AlarmCase {
    QTime alarm;
    int checkT;
    const char* what;
};

// Ticks the alarm clock every checkT ms of the injected clock from `from` for `hours` and returns the moments
// at which it raised the alarm.
std::vector<QDateTime> TickFor(TAlClock& alarm, qint64& wallMs, const QDateTime& from, int hours, int checkT)
{
    std::vector<QDateTime> raised;
    alarm.OnAlarm = [&](TAlClock*) { raised.push_back(QDateTime::fromMSecsSinceEpoch(wallMs)); };
    const qint64 end = from.toMSecsSinceEpoch() + qint64(hours) * 3600 * 1000;
    for (wallMs = from.toMSecsSinceEpoch(); wallMs < end; wallMs += checkT)
        alarm.Check();
    return raised;
}

class AlarmClockDays : public ::testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmClockDays, RaisedInItsSecondOnlyAndAgainTheNextDay)
{
    const AlarmCase c = GetParam();
    TClock clock;
    qint64 wallMs = 0;
    clock.SetWallSource([&wallMs] { return wallMs; });
    TAlClock alarm(nullptr, &clock);
    alarm.SetAlarmTime(c.alarm);
    alarm.SetCheckT(c.checkT);

    // Two whole days from a moment that is not a multiple of the interval after midnight.
    const QDate first(2024, 6, 3);
    const std::vector<QDateTime> raised = TickFor(alarm, wallMs, QDateTime(first, QTime(0, 0, 0, 137)), 48, c.checkT);
    // Each day: raised in the alarm second by every tick that falls into it, at least once with an interval up to
    // one second (the handlers take a second call within the second), never at another time.
    const int mostTicks = (999 + c.checkT) / c.checkT;
    for (const QDate& day : {first, first.addDays(1)}) {
        int times = 0;
        for (const QDateTime& at : raised) {
            if (at.date() != day)
                continue;
            ++times;
            EXPECT_EQ(at.time().hour(), c.alarm.hour()) << c.what;
            EXPECT_EQ(at.time().minute(), c.alarm.minute()) << c.what;
            EXPECT_EQ(at.time().second(), c.alarm.second()) << c.what;
        }
        EXPECT_GE(times, 1) << c.what << " on " << day.toString(Qt::ISODate).toStdString();
        EXPECT_LE(times, mostTicks) << c.what << " on " << day.toString(Qt::ISODate).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(TimesOfDay, AlarmClockDays,
                         ::testing::Values(AlarmCase{QTime(3, 0, 0), 800, "revision at 03:00:00"},
                                           AlarmCase{QTime(14, 27, 35), 800, "an afternoon backup"},
                                           AlarmCase{QTime(23, 59, 59), 800, "the last second of the day"},
                                           AlarmCase{QTime(12, 0, 0), 1000, "checked once a second"},
                                           AlarmCase{QTime(9, 15, 20), 250, "checked four times a second"}));

TEST(AlarmClock, AnOleDateAlarmsAtItsTimeOfDayOnEveryDay)
{
    TClock clock;
    qint64 wallMs = 0;
    clock.SetWallSource([&wallMs] { return wallMs; });
    TAlClock alarm(nullptr, &clock);
    alarm.SetAlarmTime(36524.0001157407); // a date with 00:00:10
    EXPECT_EQ(alarm.AlarmTime(), QTime(0, 0, 10));
    for (const QDate& day : {QDate(2024, 1, 1), QDate(2031, 7, 19)}) {
        wallMs = QDateTime(day, QTime(0, 0, 10, 400)).toMSecsSinceEpoch();
        EXPECT_TRUE(alarm.Check());
        wallMs = QDateTime(day, QTime(0, 0, 11)).toMSecsSinceEpoch();
        EXPECT_FALSE(alarm.Check());
    }
}

TEST(AlarmClock, AnIntervalAboveOneSecondCanStepOverTheAlarmSecond)
{
    TClock clock;
    qint64 wallMs = 0;
    clock.SetWallSource([&wallMs] { return wallMs; });
    TAlClock alarm(nullptr, &clock);
    alarm.SetAlarmTime(QTime(14, 27, 35));
    const std::vector<QDateTime> raised =
        TickFor(alarm, wallMs, QDateTime(QDate(2024, 6, 3), QTime(14, 27, 34, 600)), 1, 1500);
    EXPECT_TRUE(raised.empty()) << "ticks at 14:27:34.600 and 14:27:36.100 miss 14:27:35";
}

} // namespace
