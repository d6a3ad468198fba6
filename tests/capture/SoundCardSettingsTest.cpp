// The sound card settings: stored keys, modes and their guard, the buffer reset and the sound-card warning.

#include "CaptureFixtures.h"
#include "TestPrompt.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/SettingRanges.h"
#include "config/TRegDisp.h"
#include "capture/RecordedList.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

// Runs the settings window over a switch whose device factory hands out test lines, so no sound
// hardware is opened. A test calls Make, changes Settings or Cfg, then uses ApplySettings, SetMode
// or the registry signal to carry the values to the switch, and reads the result back from the
// cards, the hand-over files, the line log or the journal. The key round trip is the exception: it
// works on TCaptureSettings and an ini file without a window. Channels come in pairs per card: 1
// and 2 on slot 0, 3 and 4 on slot 1. Cfg is shared state, so tests set the values they depend on
// before applying.
class SoundCardSettings : public CaptureWorkspace {
protected:
    void SetUp() override { Prepare(4); }
    // The settings window over test lines; cardCount capture devices are reported.
    void Make(int cardCount)
    {
        auto* vas = new TVAS(nullptr, &clock_, cardCount);
        vas->SetDeviceFactory([this](int slot, int) { return std::make_unique<FakeLine>(&log_, &clock_, slot); });
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, vas);
        vx_->SetHandOver(handOver_.get());
        // Keeps a count as well as the last wording, so a test can tell one warning from a
        // repeated one.
        vx_->OnWarning = [this](const QString& caption, const QString& text) {
            ++warnings_;
            warningCaption_ = caption;
            warningText_ = text;
        };
    }
    // Gives an empty string when today's journal cannot be opened; a search in it then yields -1.
    QString Journal()
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    FakeLine::Log log_;
    int warnings_ = 0;
    QString warningCaption_, warningText_;
};

TEST_F(SoundCardSettings, KeysRoundTripAndOutOfRangeValuesAreBroughtIntoRange)
{
    TCaptureSettings saved;
    saved.SetDefaults();
    saved.SectSize[3] = 10;
    saved.Sencitivity[16] = -50;
    saved.RecState[2] = TRecMode::Manual;
    saved.DevID[1] = 3;
    saved.DevFile[7] = TVirtualCard{QStringLiteral("calls.wav"), false, true};
    TZnIniFile ini(root_ + QStringLiteral("Sorva_VX.CFQ"));
    saved.Save(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Cfg.VX"), QStringLiteral("DevFile7"), QString()),
              QStringLiteral("calls.wav"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg.VX"), QStringLiteral("DevFileSpeed7"), -1), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg.VX.Sencitivity"), QStringLiteral("16"), 0), -50);

    TCaptureSettings loaded;
    loaded.Load(ini);
    EXPECT_EQ(loaded.SectSize[3], 10);
    EXPECT_EQ(loaded.Sencitivity[16], -50);
    EXPECT_EQ(loaded.RecState[2], TRecMode::Manual);
    EXPECT_EQ(loaded.DevID[1], 3);
    EXPECT_EQ(loaded.DevFile[7].file, QStringLiteral("calls.wav"));
    EXPECT_FALSE(loaded.DevFile[7].realTime);
    EXPECT_TRUE(loaded.DevFile[7].loop);
    EXPECT_TRUE(loaded.DevFile[0].file.isEmpty());
    EXPECT_EQ(loaded.JoyID[4], 2);

    struct Bad {
        QString section;
        QString value;
        std::function<int(const TCaptureSettings&)> read;
        int expected;
    } bad[] = {
        {QStringLiteral("Cfg.VX.SectSize"), QStringLiteral("0"),
         [](const TCaptureSettings& s) { return s.SectSize[1]; }, 1},
        {QStringLiteral("Cfg.VX.SectCount"), QStringLiteral("0"),
         [](const TCaptureSettings& s) { return s.SectCount[1]; }, 1},
        {QStringLiteral("Cfg.VX.Delay"), QStringLiteral("-5"), [](const TCaptureSettings& s) { return s.Delay[1]; }, 1},
        {QStringLiteral("Cfg.VX.RecState"), QStringLiteral("7"),
         [](const TCaptureSettings& s) { return int(s.RecState[1]); }, 0},
        {QStringLiteral("Cfg.VX.SectSize"), QStringLiteral("abc"),
         [](const TCaptureSettings& s) { return s.SectSize[1]; }, 5},
    };
    for (const Bad& b : bad) {
        ini.WriteString(b.section, QStringLiteral("1"), b.value);
        // As the configuration store loads it: the numbers in their ranges first.
        TZnIniFile bounded(ini.FileName());
        bounded.BeginBatch();
        ApplySettingRanges(bounded);
        loaded.Load(bounded);
        EXPECT_EQ(b.read(loaded), b.expected) << b.section.toStdString() << "=" << b.value.toStdString();
    }
}

TEST_F(SoundCardSettings, ModesStartAndStopChannels)
{
    Make(2);
    vx_->SetMode(1, TRecMode::Automatic);
    TVAS* vas = vx_->VAS();
    EXPECT_TRUE(vas->CardOf(1)->GetChannelOpen(1));
    EXPECT_EQ(vas->CardOf(1)->GetThreshold(1), -36);
    vx_->SetMode(2, TRecMode::Manual);
    EXPECT_EQ(vas->CardOf(2)->GetThreshold(2), -10000) << "manual: every block counts";
    EXPECT_EQ(vas->CardOf(2)->GetOffDelay(2), 600);
    vx_->SetMode(1, TRecMode::Off);
    EXPECT_TRUE(vas->CardOf(1)->GetDisabled(1));
    EXPECT_FALSE(vas->CardOf(1)->GetChannelOpen(1));
    EXPECT_EQ(vx_->Mode(1), TRecMode::Off);

    vx_->ClientMode = [] { return true; };
    vx_->SetMode(3, TRecMode::Automatic);
    EXPECT_FALSE(vas->CardOf(3)->GetChannelOpen(3)) << "a client records nothing";
    EXPECT_EQ(vx_->Mode(3), TRecMode::Automatic) << "but keeps the mode";
}

TEST_F(SoundCardSettings, RecordingControlPasswordGuardsModeChanges)
{
    Make(2);
    Cfg.Passwords.SetSlot(pwStartStop, QStringLiteral("secret"));
    vx_->Settings.RecState[1] = TRecMode::Off;
    struct Case {
        const char* what;
        bool havePrompt;
        bool answer;
        TRecMode expectedMode;
    } cases[] = {
        {"no way to ask: refused", false, false, TRecMode::Off},
        {"wrong password: refused", true, false, TRecMode::Off},
        {"right password: manual recording", true, true, TRecMode::Manual},
    };
    for (const Case& c : cases) {
        QString asked;
        std::unique_ptr<TTestPrompt> prompt;
        if (c.havePrompt)
            prompt = std::make_unique<TTestPrompt>([&asked, &c](const QString&, const QString& password) {
                asked = password;
                return c.answer;
            });
        vx_->SetModeGuarded(1, true, true);
        EXPECT_EQ(vx_->Mode(1), c.expectedMode) << c.what;
        if (c.havePrompt) {
            EXPECT_EQ(asked, QStringLiteral("secret")) << c.what;
        }
    }
    Cfg.Passwords.SetSlot(pwStartStop, QString());
    vx_->SetModeGuarded(1, false, true);
    EXPECT_EQ(vx_->Mode(1), TRecMode::Off) << "without a password the button acts at once";
}

TEST_F(SoundCardSettings, ApplyingResetsIdleBuffersKeepsWaitingRecordsAndRestartsRunningChannels)
{
    Make(2);
    vx_->Settings.RecState[1] = TRecMode::Automatic;
    vx_->Settings.RecState[2] = TRecMode::Off;
    vx_->Settings.RecState[3] = TRecMode::Off;
    vx_->Settings.RecState[4] = TRecMode::Off;
    vx_->ApplySettings();
    ASSERT_TRUE(vx_->VAS()->FileOpen(1));
    // Lists from before (a previous run, or records not packed yet) and a stopped channel's buffer.
    handOver_->ListRecord(1, TRecordEntry{0, 100, QDateTime::currentDateTime(), 1});
    QFile(handOver_->BufPath(3)).open(QIODevice::WriteOnly);
    const int opensBefore = log_.opens;

    vx_->Settings.Sencitivity[1] = -20;
    vx_->ApplySettings();
    EXPECT_FALSE(QFile::exists(handOver_->BufPath(3)));
    // The entry not packed yet still waits (nothing packs here), and keeps its sound: restarting the running
    // channel switched it off first, which reports the empty record it had open after it (the packer skips
    // records of no bytes), and the channel writes on after them in its buffer.
    TZnIniFile::DropCache();
    TRecordEntry first, second;
    ASSERT_TRUE(RecordedList::ReadRecord(handOver_->ParPath(1), 1, first));
    ASSERT_TRUE(RecordedList::ReadRecord(handOver_->ParPath(1), 2, second));
    EXPECT_EQ(first.size, 100);
    EXPECT_EQ(second.size, 0);
    EXPECT_EQ(RecordedList::RecordedCount(handOver_->ParPath(1)), 2u);
    EXPECT_EQ(handOver_->Recorded(1), 2u);
    EXPECT_FALSE(handOver_->Overwritten(1, 1));
    EXPECT_EQ(log_.opens, opensBefore + 1) << "the running channel was restarted";
    EXPECT_EQ(vx_->VAS()->CardOf(1)->GetThreshold(1), -20);
    EXPECT_TRUE(QFile::exists(handOver_->BufPath(1)));
}

TEST_F(SoundCardSettings, SoundCardWarningIsShownOnceWhenCardsAreTooFew)
{
    struct Case {
        const char* what;
        int cards;
        int nChnl;
        bool virtualSecondCard;
        int warnings;
    } cases[] = {
        {"two channels, one card", 1, 2, false, 0},
        {"four channels, one card", 1, 4, false, 1},
        {"four channels, one card and a virtual card", 1, 4, true, 0},
    };
    for (const Case& c : cases) {
        vx_.reset();
        warnings_ = 0;
        EditRunFolders([&](TRunFolders& f) { f.channels = c.nChnl; });
        Make(c.cards);
        for (int ch = 1; ch <= MaxChannels; ++ch)
            vx_->Settings.RecState[size_t(ch)] = TRecMode::Off;
        if (c.virtualSecondCard)
            vx_->Settings.DevFile[1].file = root_ + QStringLiteral("card2.wav");
        vx_->ApplySettings();
        vx_->ApplySettings();
        EXPECT_EQ(warnings_, c.warnings) << c.what;
    }
    EXPECT_EQ(warningCaption_, QStringLiteral("ATTENTION! Your PC has only 1 Sound Card!"));
    EXPECT_EQ(warningText_,
              QStringLiteral("The program will be work in emulation mode.\n\n"
                             "Only 1 and 2  or  3 and 4 channels\nmay work simultaneously."));
}

// With one card for four channels, channels 3 and 4 have no line: their buttons show them off, channels 1 and 2
// record, and the stored modes stay for a start with the second card in place.
TEST_F(SoundCardSettings, ChannelsWithoutACardDoNotLookAsIfTheyRecorded)
{
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    Make(1);
    vx_->VAS()->SetDeviceFactory([this](int slot, int) -> std::unique_ptr<TWaveDevice> {
        if (slot > 0)
            return nullptr; // the second card is missing
        return std::make_unique<FakeLine>(&log_, &clock_, slot);
    });
    std::map<int, TRecMode> buttons;
    vx_->OnModeButtons = [&](int ch, TRecMode mode) { buttons[ch] = mode; };
    const TRecMode modes[] = {TRecMode::Automatic, TRecMode::Manual, TRecMode::Automatic, TRecMode::Manual};
    for (int ch = 1; ch <= 4; ++ch)
        vx_->Settings.RecState[size_t(ch)] = modes[ch - 1];
    vx_->ApplySettings();
    EXPECT_EQ(warnings_, 1);
    const std::map<int, TRecMode> shown = {
        {1, TRecMode::Automatic}, {2, TRecMode::Manual}, {3, TRecMode::Off}, {4, TRecMode::Off}};
    EXPECT_EQ(buttons, shown);
    for (int ch = 1; ch <= 4; ++ch)
        EXPECT_EQ(vx_->Mode(ch), modes[ch - 1]) << ch;
    EXPECT_TRUE(vx_->VAS()->CardOf(1)->GetChannelOpen(1));
    EXPECT_FALSE(vx_->VAS()->CardOf(3)->GetChannelOpen(3));
}

TEST_F(SoundCardSettings, StartUpStartsChannelsAndShutdownStopsThem)
{
    Make(2);
    EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
    vx_->Settings.RecState[1] = TRecMode::Manual;
    vx_->Settings.RecState[2] = TRecMode::Automatic;
    vx_->RegDisp()->DoCompleteIni();
    EXPECT_TRUE(vx_->VAS()->CardOf(1)->GetChannelOpen(1));
    EXPECT_TRUE(vx_->VAS()->CardOf(2)->GetChannelOpen(2));
    vx_->Shutdown();
    EXPECT_FALSE(vx_->VAS()->Card(0)->Active());
    const QString journal = Journal();
    EXPECT_LT(journal.indexOf(QStringLiteral("VAS.Start")), journal.indexOf(QStringLiteral("VAS.Stop")));
    EXPECT_GE(journal.indexOf(QStringLiteral("VAS.Start")), 0);
}

TEST_F(SoundCardSettings, TrimmingStopsChannelsAboveTheCount)
{
    Make(8);
    EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
    for (int ch = 1; ch <= 4; ++ch)
        vx_->Settings.RecState[size_t(ch)] = TRecMode::Automatic;
    vx_->ApplySettings();
    EditRunFolders([&](TRunFolders& f) { f.channels = 2; });
    vx_->TrimChannels();
    EXPECT_TRUE(vx_->VAS()->CardOf(2)->GetChannelOpen(2));
    EXPECT_FALSE(vx_->VAS()->CardOf(3)->GetChannelOpen(3));
    EXPECT_FALSE(vx_->VAS()->Card(1)->Active());
    EXPECT_EQ(vx_->Mode(4), TRecMode::Off);
}

} // namespace
