// The parameter panel's editing core: section and cache arithmetic, typed values refused with their range,
// the joystick pair, the card line, and edits that restart the running channels.

#include "CaptureFixtures.h"
#include "capture/TChannelEditor.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that puts the editor on a real Tfrm_SvVX and TVAS while FakeLine stands in for the sound
// devices. Tests edit through editor_, then check three places: vx_->Settings for the stored
// value, applied_ for whether an apply ran, and log_ for lines reopened.
class ChannelEditor : public CaptureWorkspace {
protected:
    void SetUp() override
    {
        Prepare(4);
        auto* vas = new TVAS(nullptr, &clock_, 2);
        // The factory is set before the switch is handed to the window, so a line opened later is
        // a FakeLine reporting into the shared log_.
        vas->SetDeviceFactory([this](int slot, int) { return std::make_unique<FakeLine>(&log_, &clock_, slot); });
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, vas);
        vx_->SetHandOver(handOver_.get());
        editor_ = std::make_unique<TChannelEditor>(*vx_);
        // The editor reaches the running channels through this hook. Counting here lets a test
        // tell an accepted edit from one that was refused or changed nothing.
        editor_->Apply = [this] {
            ++applied_;
            vx_->ApplySettings();
        };
    }
    void TearDown() override
    {
        // The editor was built on *vx_, so it goes before the base class takes down the workspace
        // that holds the window.
        editor_.reset();
        CaptureWorkspace::TearDown();
    }

    FakeLine::Log log_;
    std::unique_ptr<TChannelEditor> editor_;
    int applied_ = 0;
};

// The cache is kept as a number of sections, so its length is that count times the section length.
// Each step starts from what the previous one left, so the order of the edits matters.
TEST_F(ChannelEditor, SectionAndCacheLengthsKeepWholeSections)
{
    editor_->SetChannel(2);
    ASSERT_TRUE(editor_->SetCacheMinutes(20));
    ASSERT_TRUE(editor_->SetSectionMinutes(10));
    EXPECT_EQ(editor_->SectionCount(), 2);
    EXPECT_EQ(editor_->CacheMinutes(), 20);

    // 20 minutes hold six whole sections of 3 minutes (20 / 3 = 6), so the cache shrinks to 6 x 3
    // = 18.
    ASSERT_TRUE(editor_->SetSectionMinutes(3));
    EXPECT_EQ(editor_->SectionCount(), 6);
    EXPECT_EQ(editor_->CacheMinutes(), 18);

    // A section longer than the cache keeps one section: the cache grows to the section.
    ASSERT_TRUE(editor_->SetSectionMinutes(30));
    EXPECT_EQ(editor_->SectionCount(), 1);
    EXPECT_EQ(editor_->CacheMinutes(), 30);
    // 7 minutes are within the allowed range and accepted, but hold no whole section of 30, so the
    // count stays at its minimum of one.
    ASSERT_TRUE(editor_->SetCacheMinutes(7));
    EXPECT_EQ(editor_->SectionCount(), 1);
    EXPECT_EQ(editor_->CacheMaximum(), 120);

    // The longest cache is 120 minutes, in whole sections.
    ASSERT_TRUE(editor_->SetSectionMinutes(50));
    // 120 / 50 gives two whole sections, so the accepted 120 becomes 100 minutes, which is also
    // the maximum now offered.
    ASSERT_TRUE(editor_->SetCacheMinutes(120));
    EXPECT_EQ(editor_->SectionCount(), 2);
    EXPECT_EQ(editor_->CacheMaximum(), 100);
    EXPECT_EQ(vx_->VAS()->CardOf(2) != nullptr, true);
    EXPECT_GT(applied_, 0) << "every section or cache edit applies the settings";
}

// Each row tries one value outside its range. The refusal must name the field and the range, since
// that text is all the user gets to correct the entry.
TEST_F(ChannelEditor, ValuesOutsideTheirRangeAreRefusedAndTheSettingStays)
{
    // edit runs the setter with the bad value and stored reads the setting back, so one loop can
    // check setters of different fields.
    struct Case {
        const char* field;
        std::function<bool(QString*)> edit;
        std::function<int()> stored;
        int before;
        const char* range;
    };
    // The values are read before any edit runs, so the comparison does not depend on what the
    // defaults are.
    editor_->SetChannel(1);
    const int level = editor_->ActivationLevel();
    const int delay = editor_->OffDelay();
    const int section = editor_->SectionMinutes();
    const int joystick = editor_->JoystickNumber();
    const int minLen = editor_->MinRecordSeconds();
    const Case cases[] = {
        {"Activation level, dB", [this](QString* p) { return editor_->SetActivationLevel(5, p); },
         [this] { return editor_->ActivationLevel(); }, level, "-100 .. 0"},
        {"Off-delay, s", [this](QString* p) { return editor_->SetOffDelay(0, p); },
         [this] { return editor_->OffDelay(); }, delay, "1 .. 60"},
        {"Section length, min", [this](QString* p) { return editor_->SetSectionMinutes(61, p); },
         [this] { return editor_->SectionMinutes(); }, section, "1 .. 60"},
        {"Cache length, min", [this](QString* p) { return editor_->SetCacheMinutes(121, p); },
         [this] { return editor_->CacheMinutes(); }, editor_->CacheMinutes(), "1 .. 120"},
        {"Joystick number", [this](QString* p) { return editor_->SetJoystickNumber(17, p); },
         [this] { return editor_->JoystickNumber(); }, joystick, "1 .. 16"},
        {"Minimal record length, s", [this](QString* p) { return editor_->SetMinRecordSeconds(-1, p); },
         [this] { return editor_->MinRecordSeconds(); }, minLen, "0 .. 100000"},
    };
    const int appliedBefore = applied_;
    for (const Case& c : cases) {
        QString problem;
        EXPECT_FALSE(c.edit(&problem)) << c.field;
        EXPECT_TRUE(problem.contains(QLatin1String(c.field))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(QLatin1String(c.range))) << problem.toStdString();
        EXPECT_EQ(c.stored(), c.before) << c.field;
    }
    EXPECT_EQ(applied_, appliedBefore) << "a refused value restarts nothing";
}

TEST_F(ChannelEditor, ActivationLevelOfOneChannelRestartsTheRunningChannels)
{
    // Channels 1 and 3 run alone on their cards, so a restart reopens both lines.
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    for (int ch = 1; ch <= 4; ++ch)
        vx_->Settings.RecState[size_t(ch)] = ch % 2 ? TRecMode::Automatic : TRecMode::Off;
    vx_->ApplySettings();
    ASSERT_TRUE(vx_->VAS()->FileOpen(1));
    ASSERT_TRUE(vx_->VAS()->FileOpen(3));
    const int opensBefore = log_.opens;

    editor_->SetChannel(3);
    ASSERT_TRUE(editor_->SetActivationLevel(-20));
    EXPECT_EQ(vx_->VAS()->CardOf(3)->GetThreshold(3), -20);
    EXPECT_EQ(vx_->VAS()->CardOf(1)->GetThreshold(1), -36) << "channel 1 keeps its level";
    EXPECT_EQ(log_.opens, opensBefore + 2) << "both running lines were restarted";
    EXPECT_EQ(vx_->Mode(1), TRecMode::Automatic);
    EXPECT_EQ(vx_->Mode(3), TRecMode::Automatic);
    EXPECT_EQ(vx_->Mode(2), TRecMode::Off);

    // The same value again changes nothing.
    const int applied = applied_;
    ASSERT_TRUE(editor_->SetActivationLevel(-20));
    EXPECT_EQ(applied_, applied);
}

TEST_F(ChannelEditor, JoystickNumberIsSharedByThePairAndTheCardLineByItsChannels)
{
    // Channels pair up as 1-2, 3-4, 5-6, and an edit on either one writes both entries. Channel 3
    // covers the odd side, channel 6 the even side.
    editor_->SetChannel(3);
    ASSERT_TRUE(editor_->SetJoystickNumber(5));
    EXPECT_EQ(vx_->Settings.JoyID[3], 5);
    EXPECT_EQ(vx_->Settings.JoyID[4], 5);
    editor_->SetChannel(6);
    ASSERT_TRUE(editor_->SetJoystickNumber(2));
    EXPECT_EQ(vx_->Settings.JoyID[5], 2);
    EXPECT_EQ(vx_->Settings.JoyID[6], 2);

    editor_->SetChannel(4);
    // Channel 4 belongs to slot (4 - 1) / 2 = 1. The blanks around the typed file name are trimmed
    // before it is stored.
    editor_->SetVirtualCard(TVirtualCard{QStringLiteral(" calls.wav "), false, true});
    EXPECT_EQ(vx_->Settings.DevFile[1].file, QStringLiteral("calls.wav"));
    EXPECT_FALSE(vx_->Settings.DevFile[1].realTime);
    EXPECT_TRUE(vx_->Settings.DevFile[1].loop);
    editor_->SetChannel(3);
    EXPECT_EQ(editor_->VirtualCard().file, QStringLiteral("calls.wav")) << "channels 3 and 4 share card slot 1";
    editor_->SetDevice(1);
    EXPECT_EQ(vx_->Settings.DevID[1], 1);
    EXPECT_TRUE(vx_->Settings.DevFile[1].file.isEmpty()) << "choosing a device leaves the virtual card";
}

} // namespace

namespace {

TEST_F(ChannelEditor, AVirtualCardWhoseFileIsMissingSaysSo)
{
    EXPECT_TRUE(editor_->VirtualCardProblem().isEmpty()) << "a capture device";
    const QString here = QFileInfo(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")).absoluteFilePath();
    editor_->SetVirtualCard(TVirtualCard{here, false, false});
    EXPECT_TRUE(editor_->VirtualCardProblem().isEmpty()) << "the file is there";
    editor_->SetVirtualCard(TVirtualCard{here + QStringLiteral(".gone"), false, false});
    EXPECT_EQ(editor_->VirtualCardProblem(), QStringLiteral("The sound file does not exist: the channel cannot start"));
}

// The lookup is passed in as a function, so the choice of program is tested without depending on
// what this machine has installed.
TEST(SoundSettingsCommand, MixerOfTheSoundServerElseTheTerminalMixerInATerminal)
{
    struct Case {
        QStringList installed;
        bool found;
        QString program;
        QStringList args;
    };
    // The rows run from the preferred choice down. alsamixer needs a terminal to run in, and each
    // terminal takes the command after its own switch, so alsamixer or xterm alone gives no
    // command.
    const Case cases[] = {
        {{"pavucontrol", "alsamixer", "xterm"}, true, "/usr/bin/pavucontrol", {}},
        {{"alsamixer", "xterm"}, true, "/usr/bin/xterm", {"-e", "/usr/bin/alsamixer"}},
        {{"alsamixer", "gnome-terminal"}, true, "/usr/bin/gnome-terminal", {"--", "/usr/bin/alsamixer"}},
        {{"alsamixer"}, false, "", {}},
        {{"xterm"}, false, "", {}},
    };
    for (const Case& c : cases) {
        const auto find = [&c](const QString& name) {
            return c.installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        // A fresh command for each row, so that a row without a result is compared with empty
        // fields and not with the previous row's program.
        TChannelEditor::TCommand command;
        EXPECT_EQ(TChannelEditor::SoundSettingsCommand(find, &command), c.found) << c.installed.join(',').toStdString();
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(command.args, c.args);
    }
}

} // namespace
