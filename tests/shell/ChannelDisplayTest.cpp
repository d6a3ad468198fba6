// What the main window shows per channel: level bar, panel order, oscillograph lines, tray bits and the
// no-activity alarm with its reset.

#include "shell/ChannelDisplay.h"
#include "shell/Tfrm_SvMain.h"

#include <gtest/gtest.h>

using namespace ChannelDisplay;

// A level bar runs from 0 to 40, which is dB + 40 held to that range: -20 dB gives 20, and both
// -60 and 3 dB stop at an end while their text still shows the true value. The numeric kind shows
// the dB as a share of 40, so -20 gives -50.0%.
TEST(LevelBar, PositionAndTextForEachDisplayKind)
{
    struct Case {
        int kind;
        double dB;
        int position;
        const char* text;
        bool keep;
    };
    // At -1000 dB the bar is empty and so is the text, unlike -60 dB, which is also below the
    // range but keeps its number.
    const Case cases[] = {
        {lkLevel, -40, 0, "-40 dB", false},  {lkLevel, -20, 20, "-20 dB", false}, {lkLevel, 0, 40, "0 dB", false},
        {lkLevel, -60, 0, "-60 dB", false},  {lkLevel, -1000, 0, "", false},      {lkLevel, 3, 40, "3 dB", false},
        {lkNumeric, -20, 0, "-50.0%", true}, {lkNumeric, 0, 0, "0.0%", true},     {lkOscillograph, -20, 0, "", true},
    };
    for (const Case& c : cases) {
        const TLevelShown s = LevelShown(c.kind, c.dB);
        EXPECT_EQ(s.KeepPosition, c.keep) << c.kind << " " << c.dB;
        // With KeepPosition set the caller leaves its bar alone, so Position carries no promise
        // and is not compared.
        if (!c.keep) {
            EXPECT_EQ(s.Position, c.position) << c.kind << " " << c.dB;
        }
        EXPECT_EQ(s.Text, QString::fromLatin1(c.text)) << c.kind << " " << c.dB;
    }
    EXPECT_TRUE(LevelShown(lkOscillograph, -10).Repaint);
}

TEST(PanelOrder, ShownChannelsCloseUp)
{
    // Channels count from 1 and are all on by default. Asking for 40 yields 15: the list stops at
    // channel 16, and channel 2 is still off from the step above.
    TMainSettings s;
    EXPECT_EQ(PanelOrder(s, 3), (QList<int>{1, 2, 3}));
    s.chnl_On[2] = false;
    EXPECT_EQ(PanelOrder(s, 3), (QList<int>{1, 3}));
    EXPECT_EQ(PanelOrder(s, 0), QList<int>{});
    EXPECT_EQ(PanelOrder(s, 40).size(), 15);
}

TEST(Oscillograph, OneLinePerStepOfTheBlock)
{
    // 2000 samples on 100 pixels: step 20, k = 1, 21, ... 1981: 100 lines, each magnitude / 12.
    const QVector<int> lines = OscillographLines(2000, 100, [](int k) { return k % 128; });
    // The size must hold before the lines are indexed, so this one stops the test on failure.
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines[0], 1 / 12);
    EXPECT_EQ(lines[1], 21 / 12);
    EXPECT_EQ(lines[6], (121 % 128) / 12);
    // Fewer samples than pixels: every sample once, the last one left out.
    EXPECT_EQ(OscillographLines(10, 100, [](int) { return 120; }), QVector<int>(8, 10));
    // A box without width and a block of two samples both give no lines; with the first and last
    // sample left out, two samples leave nothing to draw.
    EXPECT_TRUE(OscillographLines(2000, 0, [](int) { return 1; }).isEmpty());
    EXPECT_TRUE(OscillographLines(2, 100, [](int) { return 1; }).isEmpty());
}

TEST(Oscillograph, LinesFillTheBoxOnASquareRootScale)
{
    // A 30 px box (half height 15): full scale reaches 15, a quarter of it half of that, a tenth about a third;
    // silence stays flat, more than full scale (a 16-bit line) and negative magnitudes stay within the box.
    struct Case {
        int magnitude;
        int line;
    };
    // The line is 15 * sqrt(magnitude / 128), rounded: 32 gives 7.5 and so 8, 13 gives 4.8 and so
    // 5, 2 gives 1.9 and so 2.
    const Case cases[] = {{0, 0}, {128, 15}, {32, 8}, {13, 5}, {2, 2}, {1000, 15}, {-128, 15}};
    for (const Case& c : cases) {
        // Four samples on ten pixels step by one and use samples 1 and 2, hence two equal lines.
        // The last argument is the half height; without it the magnitude is divided by 12 instead.
        EXPECT_EQ(OscillographLines(
                      4, 10, [&](int) { return c.magnitude; }, 15),
                  QVector<int>(2, c.line))
            << c.magnitude;
    }
}

TEST(TrayBits, ChannelsOneToFourNameTheIcon)
{
    // Channel n owns bit n - 1, and the icon name is the low four bits written as eight binary
    // digits: channels 1 and 3 give 101.
    quint8 bits = 0;
    bits = WithChannelState(bits, 1, true);
    bits = WithChannelState(bits, 3, true);
    EXPECT_EQ(TrayIconName(bits), QStringLiteral("00000101"));
    bits = WithChannelState(bits, 5, true); // shown in the bits, not in the icon
    EXPECT_EQ(TrayIconName(bits), QStringLiteral("00000101"));
    bits = WithChannelState(bits, 1, false);
    EXPECT_EQ(TrayIconName(bits), QStringLiteral("00000100"));
    // Channel numbers outside the range leave the bits as they were.
    EXPECT_EQ(WithChannelState(bits, 0, true), bits);
    EXPECT_EQ(WithChannelState(bits, 17, true), bits);
}

TEST(MainWindowCore, NoActivityTurnsRedAndTheNextSwitchOnRestores)
{
    // No event loop runs here, so the test calls NoActivityElapsed itself in place of the timers.
    Tfrm_SvMain main;
    main.Settings.NoAct_Min = 0.5;
    int watched = 0;
    // The counter starts at 0 and only grows, so the comparison is false on each call and channel
    // 2 is never watched; the other channels always are.
    main.WatchesActivity = [&](int ch) { return ch != 2 || watched++ < 0; };
    main.StartNoActivityTimers(3);
    EXPECT_EQ(main.NoActivityIntervalMs(), 30000);
    // Connected after the timers are started, so only the alarms and switches below are counted.
    int changed = 0;
    QObject::connect(&main, &Tfrm_SvMain::ChannelChanged, [&] { ++changed; });

    main.NoActivityElapsed(1);
    EXPECT_TRUE(main.Channels[1].Alarm);
    main.NoActivityElapsed(2); // not watched (e.g. not in automatic mode)
    EXPECT_FALSE(main.Channels[2].Alarm);

    main.ChangeState(1, true);
    EXPECT_FALSE(main.Channels[1].Alarm);
    EXPECT_TRUE(main.Channels[1].Recording);
    EXPECT_TRUE(main.Channels[1].Start.isValid());
    main.NoActivityElapsed(1); // recording: a long call is no silence
    EXPECT_FALSE(main.Channels[1].Alarm);
    main.ChangeState(1, false);
    // The same call that did nothing during the recording raises the alarm again once the channel
    // is idle.
    main.NoActivityElapsed(1);
    EXPECT_TRUE(main.Channels[1].Alarm);
    // Two alarms and two switches make four changes; more signals than that are allowed.
    EXPECT_GE(changed, 4);
}

TEST(MainWindowCore, LevelsStateAndTrayBits)
{
    Tfrm_SvMain main;
    // The level kind is set first, because the position checked below exists only for that kind:
    // -20 dB gives 20.
    main.Settings.lvlKind = lkLevel;
    int tray = 0;
    QObject::connect(&main, &Tfrm_SvMain::TrayBitsChanged, [&] { ++tray; });
    main.ChangeState(2, true);
    ASSERT_EQ(tray, 1);
    EXPECT_EQ(main.TrayBits(), 0b10);
    main.DataIn(2, -20, 2000);
    EXPECT_EQ(main.Channels[2].Position, 20);
    EXPECT_EQ(main.Channels[2].Text, QStringLiteral("-20 dB"));
    EXPECT_EQ(main.Channels[2].Samples, 2000);
    main.ChangeState(2, false); // the bar is cleared
    EXPECT_EQ(main.Channels[2].Position, 0);
    EXPECT_TRUE(main.Channels[2].Text.isEmpty());
    EXPECT_EQ(main.TrayBits(), 0);
    // One signal for switching on and one for switching off; the levels coming in between send
    // none.
    EXPECT_EQ(tray, 2);
    main.SetLevelKind(lkNumeric);
    main.DataIn(2, -10, 2000);
    // The numeric kind keeps the bar where it was, which is the 0 left by switching off; the text
    // is -10 / 40 = -25.0%.
    EXPECT_EQ(main.Channels[2].Position, 0);
    EXPECT_EQ(main.Channels[2].Text, QStringLiteral("-25.0%"));
    main.DataIn(99, -10, 2000); // no such channel: ignored
    main.Settings.NoAct_Min = -1;
    // A negative setting falls back to 20 minutes.
    EXPECT_EQ(main.NoActivityIntervalMs(), 20 * 60000);
}

TEST(ChannelState, EveryStateIsShownUnmistakablyWithItsReason)
{
    // A fixed clock makes the timer text exact: a start 65 seconds earlier reads 00:01:05.
    const QDateTime now(QDate(2027, 1, 3), QTime(10, 0, 0));
    const auto view = [&](bool on, const char* problem, bool recording) {
        TChannelView v;
        v.On = on;
        v.StartProblem = QLatin1String(problem);
        v.Recording = recording;
        // Start is filled in for each row, so the rows that are not recording also prove that a
        // start time alone shows no timer.
        v.Start = now.addSecs(-65);
        return v;
    };
    // The order of the checks matters: off wins over a stored problem, and the problem's text
    // reaches only the tool tip, not the short state text.
    const struct {
        const char* name;
        TChannelView view;
        ChannelDisplay::TChannelState state;
        const char* text;
        const char* tip;
    } cases[] = {
        {"off", view(false, "", false), ChannelDisplay::TChannelState::Off, "off", "Line 1: switched off"},
        {"off forgets an old problem", view(false, "gone", false), ChannelDisplay::TChannelState::Off, "off",
         "Line 1: switched off"},
        {"failed", view(true, "the file /srv/line1.wav does not exist", false), ChannelDisplay::TChannelState::Failed,
         "FAILED", "Line 1: switched on, but it did not start: the file /srv/line1.wav does not exist"},
        {"listening", view(true, "", false), ChannelDisplay::TChannelState::Listening, "listening",
         "Line 1: listening for a call"},
        {"recording with its timer", view(true, "", true), ChannelDisplay::TChannelState::Recording, "\u25CF 00:01:05",
         "Line 1: recording a call for 00:01:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChannelDisplay::StateOf(c.view), c.state) << c.name;
        EXPECT_EQ(ChannelDisplay::StateText(c.view, now), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(ChannelDisplay::StateToolTip(QStringLiteral("Line 1"), c.view, now), QString::fromUtf8(c.tip))
            << c.name;
    }
}
