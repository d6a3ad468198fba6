// The capture clock: stream-driven time and its timers, and the wall clock behind it.

#include "platform/clock/TClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Clock, StreamTimersFireInDeadlineOrderAsTimeAdvances)
{
    TClock clock;
    clock.SetWallSource([] { return qint64(5000); });
    clock.AttachStream(2, 10000);
    std::vector<QString> fired;
    TClockTimer a(2, nullptr, &clock);
    TClockTimer b(2, nullptr, &clock);
    TClockTimer other(3, nullptr, &clock);
    QObject::connect(&a, &TClockTimer::Timeout, [&] {
        fired.push_back(QStringLiteral("a@%1").arg(clock.NowMs(2)));
        a.SetEnabled(false);
    });
    QObject::connect(&b, &TClockTimer::Timeout, [&] { fired.push_back(QStringLiteral("b@%1").arg(clock.NowMs(2))); });
    QObject::connect(&other, &TClockTimer::Timeout, [&] { fired.push_back(QStringLiteral("other")); });
    a.SetInterval(2000);
    b.SetInterval(750);
    a.SetEnabled(true);
    b.SetEnabled(true);
    other.SetEnabled(true); // slot 3 is on the wall clock: a QTimer that the stream never fires

    clock.AdvanceStream(2, 12000);
    // b repeats every 750 ms; a fires once and disables itself; time stands at each deadline while it fires.
    EXPECT_EQ(fired,
              (std::vector<QString>{QStringLiteral("b@10750"), QStringLiteral("b@11500"), QStringLiteral("a@12000")}));
    EXPECT_EQ(clock.NowMs(2), 12000);
    EXPECT_EQ(clock.NowMs(3), 5000);
}

TEST(Clock, EnablingARunningTimerKeepsItsDeadlineAndNewIntervalRestartsIt)
{
    TClock clock;
    clock.AttachStream(0, 0);
    int fired = 0;
    TClockTimer t(0, nullptr, &clock);
    QObject::connect(&t, &TClockTimer::Timeout, [&] {
        ++fired;
        t.SetEnabled(false);
    });
    t.SetInterval(1000);
    t.SetEnabled(true);
    clock.AdvanceStream(0, 600);
    t.SetEnabled(true); // already running: still due at 1000
    clock.AdvanceStream(0, 1000);
    EXPECT_EQ(fired, 1);

    t.SetEnabled(true); // due at 2000
    clock.AdvanceStream(0, 1500);
    t.SetInterval(1000); // restarts: due at 2500
    clock.AdvanceStream(0, 2400);
    EXPECT_EQ(fired, 1);
    clock.AdvanceStream(0, 2500);
    EXPECT_EQ(fired, 2);
}

TEST(Clock, TimeNeverRunsBackAndDetachingReturnsToTheWallClock)
{
    TClock clock;
    qint64 wall = 100;
    clock.SetWallSource([&wall] { return wall; });
    clock.AttachStream(1, 50000);
    clock.AdvanceStream(1, 40000);
    EXPECT_EQ(clock.NowMs(1), 50000);
    EXPECT_TRUE(clock.IsStreamDriven(1));
    clock.DetachStream(1);
    wall = 200;
    EXPECT_EQ(clock.NowMs(1), 200);
    EXPECT_FALSE(clock.IsStreamDriven(9)) << "sources outside the card slots are the wall clock";
    EXPECT_EQ(clock.NowMs(9), 200);
    clock.AdvanceStream(1, 99999); // a wall-driven source ignores the stream
    EXPECT_EQ(clock.NowMs(1), 200);
}

} // namespace
