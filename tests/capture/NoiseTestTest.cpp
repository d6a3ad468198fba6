// The noise test of a channel: the largest level is kept, the test's sound is neither switched on nor listed,
// and the channel gets its mode back.

#include "capture/Tfrm_SvVX.h"
#include "capture/TVAS.h"
#include "config/Cfg.h"

#include <gtest/gtest.h>

TEST(NoiseTest, KeepsTheLargestLevelAndGivesTheModeBack)
{
    Cfg = TCfg();
    SetRunFolders({});
    EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
    Tfrm_SvVX vx;
    vx.Settings.RecState[2] = TRecMode::Off;
    int shown = 0, switched = 0, listed = 0;
    vx.OnChannelData = [&](int, int, int, const void*) { ++shown; };
    vx.OnChannelState = [&](int, bool) { ++switched; };
    vx.OnRecordListed = [&](int, qint64, qint64) { ++listed; };

    ASSERT_TRUE(vx.BeginNoiseTest(2));
    EXPECT_FALSE(vx.BeginNoiseTest(1)); // one test at a time
    EXPECT_EQ(vx.NoiseTestChannel(), 2);
    EXPECT_EQ(vx.NoiseMaximum(), -1000);
    EXPECT_EQ(Tfrm_SvVX::NoiseLevelText(vx.NoiseMaximum()), QStringLiteral("Noise level: -Inf. dB"));
    shown = switched = listed = 0; // the mode changes into the test were shown as usual

    // The switch reports blocks of the test channel: measured only.
    TVAS* vas = vx.VAS();
    const unsigned char block[4] = {128, 128, 128, 128};
    bool on = true;
    for (int level : {-60, -48, -55})
        vas->OnDataIn(vas, 2, block, 4, level);
    vas->OnChangeState(vas, 2, on);
    vas->OnBufferReady(vas, 2, 0, 4);
    EXPECT_EQ(vx.NoiseMaximum(), -48);
    EXPECT_EQ(Tfrm_SvVX::NoiseLevelText(vx.NoiseMaximum()), QStringLiteral("Noise level: -48 dB"));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(switched, 0);
    EXPECT_EQ(listed, 0);
    // Another channel goes on as before.
    vas->OnDataIn(vas, 1, block, 4, -20);
    EXPECT_EQ(shown, 1);

    vx.EndNoiseTest();
    EXPECT_EQ(vx.NoiseTestChannel(), 0);
    EXPECT_EQ(vx.Mode(2), TRecMode::Off);
    vas->OnDataIn(vas, 2, block, 4, -20);
    EXPECT_EQ(shown, 2);
    vx.EndNoiseTest(); // none running: nothing
    EXPECT_FALSE(vx.BeginNoiseTest(17));
    Cfg = TCfg();
    SetRunFolders({});
}
