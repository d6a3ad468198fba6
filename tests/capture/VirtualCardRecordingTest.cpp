// A virtual card plays a sound file of known bursts and pauses through the whole capture: the switch, the
// buffer rings and the recorded lists must hold exactly the records the ring arithmetic gives.

#include "CaptureFixtures.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "capture/RecordedList.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include <sndfile.h>

namespace {

// 14 November 2023, whole second: record times are easy to read.
constexpr qint64 StartMs = 1700000000000;

struct Expected {
    qint64 pos;
    qint64 size;
    qint64 startOffsetMs; // from the card's opening
    qint64 lenSeconds;
};

class VirtualCardRecording : public CaptureWorkspace {
protected:
    void SetUp() override
    {
        qputenv("SORVA_HOME", (tmp_.path() + QStringLiteral("/")).toUtf8());
        Prepare(2);
    }

    // Builds the settings window over a switch with no capture devices, the card slot 0 playing the file.
    void MakeSwitch(const QString& file, bool realTime, bool fixedWallClock = true)
    {
        if (fixedWallClock)
            clock_.SetWallSource([] { return StartMs; });
        auto* vas = new TVAS(nullptr, &clock_, 0);
        vas->OnLineEnded = [this](TVAS*, int, const QString&) { ended_ = true; };
        vx_ = std::make_unique<Tfrm_SvVX>(nullptr, vas);
        vx_->SetHandOver(handOver_.get());
        TVirtualCard vcard;
        vcard.file = file;
        vcard.realTime = realTime;
        vx_->Settings.DevFile[0] = vcard;
    }

    // Runs the event loop until the card has played its file (a guard ends a run that hangs).
    void PlayToEnd()
    {
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(120000);
        while (!ended_ && guard.isActive())
            loop.processEvents(QEventLoop::WaitForMoreEvents);
        ASSERT_TRUE(ended_) << "the virtual card did not end";
    }

    std::vector<TRecordEntry> Listed(int ch)
    {
        TZnIniFile::DropCache();
        std::vector<TRecordEntry> entries;
        const QString list = handOver_->ParPath((ch));
        const quint32 n = RecordedList::RecordedCount(list);
        for (quint32 k = 1; k <= n; ++k) {
            TRecordEntry e;
            EXPECT_TRUE(RecordedList::ReadRecord(list, k, e)) << "Record" << k;
            entries.push_back(e);
        }
        return entries;
    }

    void ExpectRecords(int ch, const std::vector<Expected>& expected)
    {
        const std::vector<TRecordEntry> listed = Listed(ch);
        ASSERT_EQ(listed.size(), expected.size()) << "channel " << ch;
        EXPECT_EQ(handOver_->Recorded((ch)), quint32(expected.size()));
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(listed[k].pos, expected[k].pos) << "channel " << ch << " Record" << k + 1;
            EXPECT_EQ(listed[k].size, expected[k].size) << "channel " << ch << " Record" << k + 1;
            EXPECT_EQ(listed[k].startTime,
                      QDateTime::fromMSecsSinceEpoch(StartMs + expected[k].startOffsetMs / 1000 * 1000))
                << "channel " << ch << " Record" << k + 1;
            EXPECT_EQ(listed[k].lenSeconds, expected[k].lenSeconds) << "channel " << ch << " Record" << k + 1;
        }
    }

    QByteArray BufferBytes(int ch)
    {
        QFile f(handOver_->BufPath((ch)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool ended_ = false;
};

// Bursts on the left input only: 1 s pause, 2 s voice, 4 s pause, 1 s voice, 3 s pause.
const std::vector<SoundPiece> Bursts = {{1, 0, 0}, {2, 0.5, 0}, {4, 0, 0}, {1, 0.5, 0}, {3, 0, 0}};

TEST_F(VirtualCardRecording, FastModeListsTheRecordsOfTheBursts)
{
    const QString file = root_ + QStringLiteral("bursts.wav");
    ASSERT_TRUE(WriteTestSound(file, Bursts));
    MakeSwitch(file, false);
    vx_->Settings.RecState[1] = TRecMode::Automatic; // automatic: -36 dB, off-delay 2 s
    vx_->Settings.RecState[2] = TRecMode::Manual; // manual: every block counts, silence included
    vx_->ApplySettings();
    ASSERT_TRUE(vx_->VAS()->CardOf(1)->Active());
    PlayToEnd();

    // Channel 1: the block that ends at 1.25 s switches on; the first quiet block (3.25 s) starts the hold,
    // which ends when the block reaching 5.25 s arrives: blocks 4..19 = 32000 bytes. The next record starts at
    // the next unit (32768) and runs from 7.25 s to 10.25 s: 12 blocks.
    ExpectRecords(1, {{0, 32000, 1250, 4}, {32768, 24000, 7250, 3}});
    // Channel 2 records the rest of the file in one record, closed when the card ends. It starts one block
    // late: starting the channels dispatches pending events in between, and the card, opened for channel 1,
    // delivers its first block then.
    ExpectRecords(2, {{0, 86000, 500, 11}});

    const QByteArray left = BufferBytes(1);
    ASSERT_GE(left.size(), 32768 + 24000);
    EXPECT_EQ(quint8(left[0]), 128) << "the tone starts at a zero crossing";
    EXPECT_EQ(quint8(left[2]), 192) << "then reaches half scale";
    EXPECT_EQ(left.mid(16000, 16000), QByteArray(16000, char(128))) << "the hold records the pause";
    EXPECT_EQ(BufferBytes(2), QByteArray(86000, char(128))) << "the right input is silent";
    // After the card ended both channels are off and their buffers stay open for a restart.
    EXPECT_FALSE(vx_->VAS()->GetState(1));
    EXPECT_FALSE(vx_->VAS()->CardOf(1)->Active());
}

TEST_F(VirtualCardRecording, LongConversationIsCutAtTheSectionSizeAndWraps)
{
    const QString file = root_ + QStringLiteral("long.wav");
    ASSERT_TRUE(WriteTestSound(file, {{150, 0.5, 0.5}}));
    MakeSwitch(file, false);
    vx_->Settings.RecState[1] = TRecMode::Automatic;
    vx_->Settings.RecState[2] = TRecMode::Off;
    vx_->Settings.SectSize[1] = 1; // S = 480256
    vx_->Settings.SectCount[1] = 2; // R = 960512
    vx_->ApplySettings();
    PlayToEnd();
    // Records are cut at the first block reaching S (241 blocks = 482000 bytes); each one starts where the one
    // before ended. After each full record less than S + 1024 bytes of ring are left: the next one wraps.
    ExpectRecords(1, {{0, 482000, 250, 60}, {960512, 482000, 60250, 60}, {1921024, 236000, 120500, 30}});
    EXPECT_TRUE(Listed(2).empty()) << "a channel that is off lists nothing";
}

TEST_F(VirtualCardRecording, RealTimeModeGivesTheSameRecords)
{
    // A short file: 0.5 s pause, 1 s voice, 2.5 s pause; off-delay 1 s. Played in real time, paced by the
    // wall clock; the end of the file ends the run (no fixed waits).
    const std::vector<SoundPiece> sound = {{0.5, 0, 0}, {1, 0.5, 0}, {2.5, 0, 0}};
    const QString file = root_ + QStringLiteral("short.wav");
    ASSERT_TRUE(WriteTestSound(file, sound));

    MakeSwitch(file, false);
    vx_->Settings.RecState[1] = TRecMode::Automatic;
    vx_->Settings.RecState[2] = TRecMode::Off;
    vx_->Settings.Delay[1] = 1;
    vx_->ApplySettings();
    PlayToEnd();
    const std::vector<TRecordEntry> fast = Listed(1);
    ASSERT_EQ(fast.size(), 1u);
    EXPECT_EQ(fast[0].size, 16000);

    handOver_->DeleteBuffers(); // packed, as far as the next run is concerned
    vx_.reset();
    ended_ = false;
    clock_.SetWallSource(nullptr);
    MakeSwitch(file, true, false);
    vx_->Settings.RecState[1] = TRecMode::Automatic;
    vx_->Settings.RecState[2] = TRecMode::Off;
    vx_->Settings.Delay[1] = 1;
    vx_->ApplySettings();
    PlayToEnd();
    const std::vector<TRecordEntry> live = Listed(1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].pos, 0);
    // The hold is timed by a wall-clock timer between the blocks: the record may differ by the block that
    // arrived at the same moment (two on a loaded machine).
    EXPECT_NEAR(double(live[0].size), 16000.0, 2 * 2000.0);
    EXPECT_NEAR(double(live[0].lenSeconds), 2.0, 1.0);
}

TEST_F(VirtualCardRecording, LongSilenceHeldAsHolesGivesTheSameRecordsAsWrittenSilence)
{
    // Two calls on the left input with a gap between them, the gap a hole of the file or written zeros. Fast
    // mode jumps over most of a hole: the records (positions, sizes, start times, lengths) must be the same.
    struct Case {
        const char* name;
        double gapSeconds;
        int offDelay;
        QDateTime start; // the card's opening
    };
    const QDateTime day(QDate(2023, 11, 14), QTime(9, 0));
    const Case cases[] = {
        {"gap shorter than the part played", 30, 2, day},
        {"gap of minutes", 200, 2, day},
        {"longest off-delay", 300, 60, day},
        {"gap across midnight", 400, 5, QDateTime(QDate(2023, 11, 14), QTime(23, 57, 30))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<SoundPiece> sound = {
            {1.5, 0, 0}, {3, 0.5, 0}, {c.gapSeconds, 0, 0}, {2, 0.5, 0}, {c.offDelay + 3.0, 0, 0}};
        std::vector<TRecordEntry> runs[2];
        qint64 blocks[2] = {0, 0};
        for (const bool sparse : {false, true}) {
            const QString file = root_ + (sparse ? QStringLiteral("holes.wav") : QStringLiteral("zeros.wav"));
            ASSERT_TRUE(WriteSparseSound(file, sound, sparse));
            handOver_->DeleteBuffers();
            vx_.reset();
            ended_ = false;
            MakeSwitch(file, false, false);
            const qint64 startMs = c.start.toMSecsSinceEpoch();
            clock_.SetWallSource([startMs] { return startMs; });
            vx_->Settings.RecState[1] = TRecMode::Automatic;
            vx_->Settings.RecState[2] = TRecMode::Off;
            vx_->Settings.Delay[1] = c.offDelay;
            vx_->VAS()->OnMeasured = [&blocks, sparse](TWaveIn*, int ch, int, int, int) {
                if (ch == 1)
                    ++blocks[sparse];
            };
            vx_->ApplySettings();
            PlayToEnd();
            runs[sparse] = Listed(1);
        }
        ASSERT_EQ(runs[0].size(), 2u);
        ASSERT_EQ(runs[1].size(), runs[0].size());
        for (size_t k = 0; k < runs[0].size(); ++k) {
            EXPECT_EQ(runs[1][k].pos, runs[0][k].pos) << "Record" << k + 1;
            EXPECT_EQ(runs[1][k].size, runs[0][k].size) << "Record" << k + 1;
            EXPECT_EQ(runs[1][k].startTime, runs[0][k].startTime) << "Record" << k + 1;
            EXPECT_EQ(runs[1][k].lenSeconds, runs[0][k].lenSeconds) << "Record" << k + 1;
        }
        // The second call starts after the gap, by the card's own clock (the day after, across midnight).
        EXPECT_NEAR(double(c.start.msecsTo(runs[0][1].startTime)), (4.5 + c.gapSeconds) * 1000.0, 1000.0);
        EXPECT_EQ(runs[0][0].lenSeconds, 3 + c.offDelay);
        const qint64 written = qint64((c.gapSeconds + c.offDelay + 9.5) * 4);
        EXPECT_GE(blocks[0], written - 2) << "the written silence is played block by block";
        if (c.gapSeconds > TWavFileDevice::SilenceKeptSeconds + 10)
            EXPECT_LT(blocks[1], written - 40) << "most of the hole is jumped over";
        else
            EXPECT_EQ(blocks[1], blocks[0]);
    }
}

TEST_F(VirtualCardRecording, MissingFileLeavesTheChannelEnabledButNotOpen)
{
    MakeSwitch(root_ + QStringLiteral("no-such-file.wav"), false);
    vx_->Settings.RecState[1] = TRecMode::Automatic;
    vx_->Settings.RecState[2] = TRecMode::Off;
    vx_->ApplySettings();
    TWaveIn* card = vx_->VAS()->CardOf(1);
    EXPECT_FALSE(card->Active());
    EXPECT_FALSE(card->GetDisabled(1));
    EXPECT_FALSE(card->GetChannelOpen(1));
    EXPECT_FALSE(vx_->VAS()->FileOpen(1));
    EXPECT_EQ(vx_->Mode(1), TRecMode::Automatic) << "the channel keeps its mode";
    QFile journal(DayJournalFileName(QDate::currentDate()));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(journal.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("channel 1 not started"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("no-such-file.wav"))) << text.toStdString();
}

TEST_F(VirtualCardRecording, FilesOfOtherShapesAreConverted)
{
    struct Case {
        const char* what;
        int rate, channels, subtype;
        qint64 size; // of channel 2's record in manual mode (2 s of sound)
    } cases[] = {
        {"mono 8 kHz 16-bit feeds both inputs", 8000, 1, SF_FORMAT_PCM_16, 16000},
        {"stereo 16 kHz float", 16000, 2, SF_FORMAT_FLOAT, 16000},
        {"stereo 11025 Hz 8-bit", 11025, 2, SF_FORMAT_PCM_U8, 16000},
    };
    for (const Case& c : cases) {
        if (handOver_)
            handOver_->DeleteBuffers(); // the case before was packed
        vx_.reset();
        handOver_ = std::make_unique<THandOver>();
        ended_ = false;
        const QString file = root_ + QStringLiteral("shape.wav");
        QFile::remove(file);
        ASSERT_TRUE(WriteTestSound(file, {{2, 0.5, 0.5}}, c.rate, c.channels, c.subtype)) << c.what;
        MakeSwitch(file, false);
        vx_->Settings.RecState[1] = TRecMode::Automatic;
        vx_->Settings.RecState[2] = TRecMode::Manual;
        vx_->ApplySettings();
        PlayToEnd();
        const std::vector<TRecordEntry> left = Listed(1);
        const std::vector<TRecordEntry> right = Listed(2);
        ASSERT_EQ(left.size(), 1u) << c.what;
        ASSERT_EQ(right.size(), 1u) << c.what;
        EXPECT_NEAR(double(right[0].size), double(c.size), 2000.0) << c.what;
        EXPECT_GE(left[0].size, 14000) << c.what << ": the left input is loud too";
    }
}

} // namespace
