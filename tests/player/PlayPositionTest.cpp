// The player's position arithmetic: steps, the playhead and clicks on the oscillogram, speed and volume limits,
// where a run at another pace has got to, and the resampling that plays it.

#include "player/PlayPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace PlayPosition;

TEST(PlayPosition, MovesStayInsideTheRecord)
{
    struct Case {
        qint64 at, delta, last, expected;
    };
    const Case cases[] = {
        {0, StepMs, 22999, 1000}, // one second on a 23 s call is a second, not 23 ms
        {22500, StepMs, 22999, 22999}, // past the end: the last millisecond
        {400, -StepMs, 22999, 0}, // before the start: the start
        {10000, JumpMs, 22999, 15000}, {10000, -JumpMs, 22999, 5000}, {3000, JumpMs, 0, 0}, // an empty record
        {3000, JumpMs, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Moved(c.at, c.delta, c.last), c.expected) << c.at << " + " << c.delta << " of " << c.last;
}

TEST(PlayPosition, PlayheadAndClicksMeetAtEveryColumn)
{
    struct Case {
        qint64 ms, last;
        int width, x;
    };
    const Case cases[] = {
        {0, 22999, 500, 0},  {22999, 22999, 500, 499}, {11500, 22999, 500, 250},
        {-5, 22999, 500, 0}, {99999, 22999, 500, 499}, {500, 999, 1, 0}, // a box one pixel wide
        {500, 0, 500, 0}, // nothing open
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayheadX(c.ms, c.last, c.width), c.x) << c.ms << " of " << c.last << " on " << c.width;
    // A click on a column, and the playhead drawn for the position it gives, land on the same column.
    for (int width : {2, 7, 333, 1600})
        for (qint64 last : {qint64(1600), qint64(22999), qint64(3600000)})
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(PlayheadX(PositionAtX(x, last, width), last, width), x)
                    << x << " on " << width << " of " << last;
    EXPECT_EQ(PositionAtX(-20, 22999, 500), 0);
    EXPECT_EQ(PositionAtX(900, 22999, 500), 22999);
    EXPECT_EQ(PositionAtX(125, 1999, 501), 500);
}

TEST(PlayPosition, SpeedAndVolumeLimits)
{
    EXPECT_DOUBLE_EQ(ClampSpeed(1.0), 1.0);
    EXPECT_DOUBLE_EQ(ClampSpeed(0.1), MinSpeed);
    EXPECT_DOUBLE_EQ(ClampSpeed(7), MaxSpeed);
    EXPECT_DOUBLE_EQ(ClampSpeed(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_DOUBLE_EQ(ClampSpeed(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(ClampVolume(-3), 0);
    EXPECT_EQ(ClampVolume(250), MaxVolume);
    struct Case {
        qint16 sample;
        int percent;
        qint16 expected;
    };
    const Case cases[] = {{1000, 100, 1000},    {1000, 50, 500}, {-32768, 100, -32768},
                          {-32768, 50, -16384}, {32767, 0, 0},   {32767, 300, 32767},
                          {-1, 50, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Scaled(c.sample, c.percent), c.expected) << c.sample << " at " << c.percent << " %";
}

TEST(PlayPosition, FramesAtAnotherPace)
{
    struct Case {
        qint64 start, output;
        double speed;
        qint64 frame;
    };
    const Case cases[] = {
        {0, 0, 1.0, 0},       {0, 8000, 1.0, 8000}, {4000, 8000, 2.0, 20000},
        {0, 8000, 0.5, 4000}, {0, 1, 0.5, 1}, // half a frame heard: that frame is under way
        {100, 3, 0.75, 103},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundFrameAfter(c.start, c.output, c.speed), c.frame)
            << c.output << " frames at " << c.speed << "x from " << c.start;
    EXPECT_EQ(OutputFramesFor(0, 8000, 1.0), 8000);
    EXPECT_EQ(OutputFramesFor(0, 8000, 2.0), 4000);
    EXPECT_EQ(OutputFramesFor(0, 8000, 0.5), 16000);
    EXPECT_EQ(OutputFramesFor(7999.5, 8000, 0.5), 1);
    EXPECT_EQ(OutputFramesFor(8000, 8000, 1.0), 0);
    EXPECT_EQ(OutputFramesFor(0, 7, 0.75), 10); // 9.33 output frames: the last one plays frame 6.75
}

TEST(PlayPosition, ResamplingInterpolatesBetweenFrames)
{
    const std::vector<qint16> in = {0, -100, 100, -200, 200, -300}; // three stereo frames
    struct Case {
        double start, speed;
        std::vector<qint16> expected; // left, right per output frame
    };
    const Case cases[] = {
        {0, 1.0, {0, -100, 100, -200, 200, -300}},
        {0, 2.0, {0, -100, 200, -300}},
        {0, 0.5, {0, -100, 50, -150, 100, -200, 150, -250, 200, -300}},
        {0.5, 1.0, {50, -150, 150, -250}}, // a fraction of a frame in
        {1.0, 1.0, {100, -200, 200, -300, 200, -300}}, // past the input the last frame repeats
    };
    for (const Case& c : cases) {
        std::vector<qint16> out(c.expected.size());
        const qint64 skip = qint64(std::floor(c.start)); // the input starts at floor(start)
        Resample(in.data() + skip * 2, qint64(in.size() / 2) - skip, 2, c.start, c.speed, out.data(),
                 qint64(out.size() / 2));
        EXPECT_EQ(out, c.expected) << "from " << c.start << " at " << c.speed << "x";
    }
}

TEST(PlayPosition, SeriesText)
{
    EXPECT_EQ(SeriesText(2, 4), "Call 2 of 4");
    EXPECT_EQ(SeriesText(1, 1), "");
    EXPECT_EQ(SeriesText(0, 0), "");
}
