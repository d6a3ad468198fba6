// One rounding of a call's length: whole seconds, the nearest, never negative, whatever the length came as.

#include "kernel/CallLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CallLength, RoundsToTheNearestSecondFromDaysAndFromMilliseconds)
{
    // Halves round up, so 12.5 gives 13 and 12.49 gives 12. A negative length gives 0, and 86399.6
    // may reach a full 86400.
    const struct {
        double seconds;
        qint64 whole;
    } cases[] = {
        {12.75, 13}, {12.5, 13}, {12.49, 12}, {0.4, 0}, {0.5, 1}, {0, 0}, {-3, 0}, {3725, 3725}, {86399.6, 86400},
    };
    for (const auto& c : cases) {
        // The same length goes in as a fraction of a day and as milliseconds; both must agree.
        EXPECT_EQ(CallSeconds(c.seconds / 86400.0), c.whole) << c.seconds;
        EXPECT_EQ(CallSecondsOfMs(qint64(std::llround(c.seconds * 1000))), c.whole) << c.seconds << " s in ms";
    }
    EXPECT_EQ(CallSeconds(std::numeric_limits<double>::quiet_NaN()), 0);
    // Infinity counts as no length, whereas a huge finite value is capped at 9e15.
    EXPECT_EQ(CallSeconds(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(CallSeconds(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(CallSeconds(1e300), qint64(9e15)) << "far beyond any call, still defined";
}

TEST(CallLength, TextIsHoursMinutesSeconds)
{
    // Hours are not wrapped at 24 and may exceed two digits: 360000 / 3600 = 100.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {13, "00:00:13"}, {3725, "01:02:05"}, {360000, "100:00:00"}, {-5, "00:00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CallLengthText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
