// The voice activation switch over test lines: channel start and stop per card, records in the buffer file and
// the order of its events.

#include "CaptureFixtures.h"
#include "capture/TVAS.h"
#include "kernel/ErrorNotifier.h"
#include "support/FullVolume.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

// Drives the voice switch with hand-made blocks and checks the callbacks it raises and the bytes
// it leaves in the buffer files. A test sets thresholds, starts a channel, which makes the factory
// create the card's line, and pushes blocks into that line; the data passes through the card to
// the channel's buffer file, and stopping the channel reports the last record. The entry in lines_
// is therefore usable only after a start. One block is 2000 frames, a quarter second at 8000
// frames per second, and at 8 bits adds 2000 bytes to a channel's record.
constexpr int Frames = 2000;

// Collects state changes and finished records in one list, so tests can check their order against
// each other.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // The wall clock stands still; time in these tests moves with the pushed blocks.
        clock_.SetWallSource([] { return qint64(1700000000000); });
        vas_ = std::make_unique<TVAS>(nullptr, &clock_, 0);
        vas_->SetDeviceFactory([this](int slot, int) {
            auto line = std::make_unique<FakeLine>(&log_, &clock_, slot);
            // The switch takes ownership of the line; this raw pointer just lets the test push
            // blocks while the line exists.
            lines_[slot] = line.get();
            return line;
        });
        // Starts from all channels off, so a card runs only for the channels a test starts.
        vas_->DisableAll();
        for (int ch = 1; ch <= 4; ++ch)
            vas_->SetBufferName(ch, tmp_.filePath(QStringLiteral("VAS%1.BUF").arg(ch, 2, 10, QLatin1Char('0'))));
        vas_->OnChangeState = [this](TVAS*, int ch, bool& on) {
            log.push_back(QStringLiteral("state %1 %2").arg(ch).arg(on ? "on" : "off"));
        };
        // The position counts on through the whole stream and is not a file offset; the offset is
        // the position modulo the ring size.
        vas_->OnBufferReady = [this](TVAS*, int ch, qint64 pos, qint64 size) {
            log.push_back(QStringLiteral("record %1 %2 %3").arg(ch).arg(pos).arg(size));
        };
    }
    // Destroys the switch while the event list still exists. The list is declared after it and
    // would be destroyed first, and callbacks raised while closing would write into it.
    void TearDown() override { vas_.reset(); }

    QTemporaryDir tmp_;
    TClock clock_;
    // Counts opens and closes of the lines; the similarly named list below holds the switch's
    // events.
    FakeLine::Log log_;
    FakeLine* lines_[8] = {};
    std::unique_ptr<TVAS> vas_;
    std::vector<QString> log;
};

TEST_F(SwitchTest, CardRunsWhileEitherChannelRuns)
{
    ASSERT_EQ(vas_->StartChannel(1), WaveOk);
    ASSERT_EQ(vas_->StartChannel(2), WaveOk);
    EXPECT_EQ(log_.opens, 1) << "the card opens once for both channels";
    EXPECT_TRUE(vas_->FileOpen(1));
    EXPECT_TRUE(vas_->FileOpen(2));

    vas_->StopChannel(1);
    EXPECT_TRUE(vas_->Card(0)->Active());
    EXPECT_TRUE(vas_->FileOpen(1)) << "the buffer stays open while the card runs";

    vas_->StopChannel(2);
    EXPECT_FALSE(vas_->Card(0)->Active());
    EXPECT_EQ(log_.closes, 1);
    // The buffers close together with the card, so channel 1's file closes here too, although the
    // channel stopped earlier.
    EXPECT_FALSE(vas_->FileOpen(1));
    EXPECT_FALSE(vas_->FileOpen(2));
}

TEST_F(SwitchTest, StoppingARecordingChannelReportsItsLastRecordThenTheSwitchOff)
{
    vas_->SetThreshold(3, -1000);
    ASSERT_EQ(vas_->StartChannel(3), WaveOk);
    lines_[1]->Push(PeakBlock8(Frames, 40, 0));
    lines_[1]->Push(PeakBlock8(Frames, 40, 0));
    vas_->StopChannel(3);
    EXPECT_EQ(log,
              (std::vector<QString>{QStringLiteral("state 3 on"), QStringLiteral("record 3 0 4000"),
                                    QStringLiteral("state 3 off")}));
    QFile buffer(vas_->BufferName(3));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QByteArray bytes = buffer.readAll();
    ASSERT_EQ(bytes.size(), 4000);
    EXPECT_EQ(quint8(bytes[Frames / 2]), 88) << "the left samples of the blocks, in order";
}

TEST_F(SwitchTest, EveryRecordIsInTheFileWhenItIsReported)
{
    vas_->SetThreshold(1, -1000);
    vas_->SetSectionMinutes(1, 1); // S = 480256: a record is cut after 241 blocks
    vas_->SetSectionCount(1, 2);
    ASSERT_EQ(vas_->StartChannel(1), WaveOk);
    std::vector<QByteArray> seen;
    // Replaces the fixture's handler and reads at once: the second record overwrites the start of
    // the ring, so the first could not be checked afterwards.
    vas_->OnBufferReady = [&seen](TVAS* vas, int ch, qint64 pos, qint64 size) {
        // What a packer reading the file through its own handle finds at the record's ring offset.
        QFile f(vas->BufferName(ch));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The second record follows 482000 bytes. The ring of 960512 has 478512 left, too little
        // for another section, so it starts at position 960512, which is offset 0.
        f.seek(pos % vas->RingSize(ch));
        seen.push_back(f.read(size));
    };
    // The left value numbers the block, so a misplaced block shows. Block 127 comes out as 128,
    // which is silence; the off-delay bridges that quarter second and the next block cancels it.
    for (int b = 0; b < 300; ++b)
        lines_[0]->Push(StereoBlock8(Frames, quint8(1 + b % 200), 128));
    vas_->StopChannel(1);
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_EQ(seen[0].size(), 241 * Frames);
    EXPECT_EQ(quint8(seen[0][0]), 1);
    EXPECT_EQ(quint8(seen[0][240 * Frames]), 1 + 240 % 200);
    // 300 blocks less the 241 of the first record leave 59.
    ASSERT_EQ(seen[1].size(), 59 * Frames);
    EXPECT_EQ(quint8(seen[1][0]), 1 + 241 % 200) << "the second record starts at the ring's start";
}

TEST_F(SwitchTest, ChannelWidthTakesOnlyEightOrSixteen)
{
    vas_->SetChannelBits(1, 16);
    EXPECT_EQ(vas_->GetChannelBits(2), 16) << "both channels of a card share the width";
    // An unsupported width is ignored, and the 16 set before stays.
    vas_->SetChannelBits(1, 12);
    EXPECT_EQ(vas_->GetChannelBits(1), 16);
}

TEST_F(SwitchTest, CardThatCannotOpenLeavesChannelEnabledButNotOpen)
{
    vas_->SetDeviceFactory(
        [this](int slot, int) { return std::make_unique<FakeLine>(&log_, &clock_, slot, WaveErrBadDevice); });
    EXPECT_EQ(vas_->StartChannel(5), WaveErrBadDevice);
    EXPECT_FALSE(vas_->GetDisabled(5));
    EXPECT_FALSE(vas_->CardOf(5)->GetChannelOpen(5));
    EXPECT_FALSE(vas_->FileOpen(5));
}

TEST_F(SwitchTest, BufferThatCannotBeOpenedKeepsTheChannelClosed)
{
    // The folders do not exist, and opening a file does not create them.
    vas_->SetBufferName(1, tmp_.filePath(QStringLiteral("no/such/folder/VAS01.BUF")));
    EXPECT_NE(vas_->StartChannel(1), WaveOk);
    EXPECT_FALSE(vas_->CardOf(1)->GetChannelOpen(1));
    EXPECT_EQ(vas_->StartChannel(2), WaveOk) << "the other channel of the card still starts its card";
    EXPECT_TRUE(vas_->Card(0)->Active());
}

TEST_F(SwitchTest, LevelFollowsTheDeliveredBlocksAndResetsAtSwitchOff)
{
    vas_->SetThreshold(1, -1000);
    vas_->SetOffDelay(1, 1);
    ASSERT_EQ(vas_->StartChannel(1), WaveOk);
    lines_[0]->Push(PeakBlock8(Frames, 64, 0));
    // 64 of 128 is half scale, -6.02 dB, reported as whole decibels.
    EXPECT_EQ(vas_->ChannelLevel(1), -6);
    // Samples are numbered from 1, so index 1000 of the block is sample 1001.
    EXPECT_EQ(vas_->SampleMagnitude(1, Frames / 2 + 1), 64);
    // The hold runs from the first quiet block (0.5 s) to 1.5 s, the end of the fifth quiet block.
    for (int i = 0; i < 4; ++i)
        lines_[0]->Push(StereoBlock8(Frames, 128, 128));
    EXPECT_TRUE(vas_->GetState(1));
    lines_[0]->Push(StereoBlock8(Frames, 128, 128));
    EXPECT_FALSE(vas_->GetState(1));
    EXPECT_EQ(vas_->ChannelLevel(1), -1000);
}

TEST_F(SwitchTest, FailingBufferWritesAreReportedOnceAndTheRecordsKeepTheirPlaces)
{
    std::vector<QString> errors;
    const ErrorHandler previous =
        SetErrorHandler([&errors](const QString& step, const QString&) { errors.push_back(step); });
    vas_->SetThreshold(1, -1000);
    ASSERT_EQ(vas_->StartChannel(1), WaveOk);
    // The buffer file cannot grow past 100000 bytes (a full disk) while the first record is written.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (int b = 0; b < 200; ++b)
        lines_[0]->Push(StereoBlock8(Frames, quint8(1 + b % 100), 128));
    vas_->SetState(1, false);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);
    // The disk has room again: the next record lands where the ring says.
    for (int b = 0; b < 3; ++b)
        lines_[0]->Push(StereoBlock8(Frames, quint8(200 + b), 128));
    vas_->StopChannel(1);
    SetErrorHandler(previous);

    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("WriteDataToBuf")}) << "one report for the failing stretch";
    EXPECT_EQ(log,
              (std::vector<QString>{QStringLiteral("state 1 on"), QStringLiteral("record 1 0 400000"),
                                    QStringLiteral("state 1 off"), QStringLiteral("state 1 on"),
                                    QStringLiteral("record 1 400384 6000"), QStringLiteral("state 1 off")}));
    QFile buffer(vas_->BufferName(1));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const QByteArray bytes = buffer.readAll();
    ASSERT_EQ(bytes.size(), 400384 + 6000);
    EXPECT_EQ(quint8(bytes[0]), 1) << "what fitted of the first record is kept";
    EXPECT_EQ(quint8(bytes[Frames]), 2);
    EXPECT_EQ(quint8(bytes[400384]), 200);
    EXPECT_EQ(quint8(bytes[400384 + 2 * Frames]), 202);
}

TEST_F(SwitchTest, EveryChannelOnAFullDiskReportsTheRealCause)
{
    // Two channels of one card fill a small volume: one buffer write gets only part of its bytes in, the next
    // ones none. Each channel's report names the cause (without root: a file-size limit stands in for the disk).
    TFullVolume volume(900 * 1024);
    ASSERT_TRUE(volume.Valid());
    for (int ch = 1; ch <= 2; ++ch)
        vas_->SetBufferName(ch, volume.Path() + QStringLiteral("VAS%1.BUF").arg(ch, 2, 10, QLatin1Char('0')));
    // A full tmpfs fails with ENOSPC, a file at its size limit with EFBIG, so the expected text
    // depends on which one is in use.
    const char* cause = std::strerror(volume.IsTmpfs() ? ENOSPC : EFBIG);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    if (!volume.IsTmpfs()) {
        rlimit limited = saved;
        // The limit is per file: 409600 bytes hold 204 blocks, and the next one fits with just
        // 1600 of its 2000 bytes.
        limited.rlim_cur = 400 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    std::vector<QString> reports;
    const ErrorHandler previous = SetErrorHandler(
        [&reports](const QString& step, const QString& details) { reports.push_back(ErrorText(step, details)); });
    for (int ch = 1; ch <= 2; ++ch) {
        vas_->SetThreshold(ch, -1000);
        ASSERT_EQ(vas_->StartChannel(ch), WaveOk);
    }
    // Each channel would need 1200000 bytes, more than either the volume or the limit allows. Both
    // inputs carry the same loud value, so both channels record.
    for (int b = 0; b < 600; ++b)
        lines_[0]->Push(StereoBlock8(Frames, quint8(1 + b % 100), quint8(1 + b % 100)));
    vas_->StopChannel(1);
    vas_->StopChannel(2);
    SetErrorHandler(previous);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldSignal);

    // One report per channel, however many writes fail after the first.
    ASSERT_EQ(reports.size(), 2u);
    for (int ch = 1; ch <= 2; ++ch) {
        const QString channel = QStringLiteral("channel %1: ").arg(ch);
        // Searches by channel instead of relying on the order in which the two failed.
        const auto it =
            std::find_if(reports.begin(), reports.end(), [&](const QString& r) { return r.contains(channel); });
        ASSERT_NE(it, reports.end()) << "channel " << ch;
        EXPECT_TRUE(it->contains(QLatin1String(cause))) << it->toStdString();
    }
}

} // namespace
