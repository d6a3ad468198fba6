// Line control by game-port buttons, with a scripted reader: which channel starts and stops manual recording
// for which button, inversion, pairs sharing a joystick, read errors.

#include "capture/TJoystickControl.h"
#include "platform/joystick/JoystickReader.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

struct ScriptedReader : IJoystickReader {
    std::map<int, quint32> masks; // joystick -> buttons; a missing joystick is a read error
    std::vector<int> reads;
    bool Buttons(int joystick, quint32& mask) override
    {
        reads.push_back(joystick);
        auto it = masks.find(joystick);
        if (it == masks.end())
            return false;
        mask = it->second;
        return true;
    }
    void Release(int) override {}
};

struct Fixture {
    ScriptedReader* reader = new ScriptedReader;
    TJoystickControl control{std::unique_ptr<IJoystickReader>(reader)};
    std::vector<std::pair<int, int>> modes;
    std::array<TJoystickChannel, MaxChannels + 1> channels{};
    Fixture()
    {
        control.SetMode = [this](int ch, TRecMode mode) { modes.push_back({ch, int(mode)}); }; // the stored numbers
        for (int ch = 1; ch <= MaxChannels; ++ch)
            channels[size_t(ch)].ID = (ch - 1) / 2 + 1;
    }
};

} // namespace

TEST(JoystickControl, InvertedChannelRecordsWhileItsButtonIsUp)
{
    Fixture f;
    f.channels[3] = {.On = true, .Inv = true, .ID = 2};
    ASSERT_TRUE(f.control.Start(4, f.channels));
    EXPECT_TRUE(f.control.Running());
    // At start a controlled channel counts as pressed: the first act starts manual recording.
    f.control.Act(3);
    EXPECT_EQ(f.modes, (std::vector<std::pair<int, int>>{{3, 2}}));
    f.modes.clear();

    f.reader->masks[1] = 0; // button 1 of joystick 2 released: inverted, so still pressed
    f.control.Poll();
    EXPECT_TRUE(f.modes.empty());
    f.reader->masks[1] = 0b01; // pressed: inverted, recording stops
    f.control.Poll();
    EXPECT_EQ(f.modes, (std::vector<std::pair<int, int>>{{3, 0}}));
    f.control.Poll(); // no change, no action
    EXPECT_EQ(f.modes.size(), 1u);
    f.control.Stop();
    EXPECT_FALSE(f.control.Running());
}

TEST(JoystickControl, PairsShareTheJoystickOfTheirOddChannel)
{
    Fixture f;
    for (int ch : {1, 2, 3})
        f.channels[size_t(ch)].On = true;
    f.channels[1].ID = 5; // channel 1's number names the pair's joystick
    f.channels[2].ID = 9; // not read: channel 2 takes button 2 of joystick 5
    ASSERT_TRUE(f.control.Start(3, f.channels));
    for (int ch = 1; ch <= 3; ++ch)
        f.control.Act(ch); // as at start-up: every controlled channel begins in manual recording
    EXPECT_EQ(f.modes, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}, {3, 2}}));
    f.modes.clear();
    f.reader->masks[4] = 0b10; // joystick 5: button 2 down
    f.reader->masks[1] = 0b01; // joystick 2: button 1 down
    f.control.Poll();
    EXPECT_EQ(f.reader->reads, (std::vector<int>{4, 1})); // pairs 1-2 and 3 (nChnl 3 stops there)
    // Channel 1's button is up: it stops; 2 and 3 are down and stay recording.
    EXPECT_EQ(f.modes, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST(JoystickControl, ReadErrorReadsAsReleasedAndUncontrolledChannelsAreLeftAlone)
{
    Fixture f;
    f.channels[2].On = true;
    ASSERT_TRUE(f.control.Start(2, f.channels));
    f.control.Act(1); // not controlled: nothing
    f.control.Act(2);
    f.control.Poll(); // joystick 1 missing: released
    EXPECT_EQ(f.modes, (std::vector<std::pair<int, int>>{{2, 2}, {2, 0}}));

    Fixture none;
    EXPECT_FALSE(none.control.Start(16, none.channels)); // no channel controlled: no poll
    EXPECT_FALSE(none.control.Running());
    none.control.Poll();
    EXPECT_TRUE(none.modes.empty());
}
