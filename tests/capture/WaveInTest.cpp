// The wave input: levels, thresholds, the off-delay and the card's start and stop, fed by a test line whose
// blocks move the card's time (no wall-clock waits).

#include "CaptureFixtures.h"
#include "capture/TWaveIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int Frames = 2000; // a quarter second at 8000 frames per second

struct Event {
    int channel;
    bool on;
    bool operator==(const Event& o) const { return channel == o.channel && on == o.on; }
};

class WaveInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_.SetWallSource([] { return qint64(1700000000000); });
        card_ = std::make_unique<TWaveIn>(1, nullptr, &clock_); // slot 1: channels 3 and 4
        card_->SetDeviceFactory([this](int slot, int) {
            auto line = std::make_unique<FakeLine>(&log_, &clock_, slot, openResult_);
            line_ = line.get();
            return line;
        });
        card_->OnChangeState = [this](TWaveIn*, int ch, bool& on) { events_.push_back({ch, on}); };
        card_->OnDataIn = [this](TWaveIn*, int ch, const void*, int size, int integral) {
            data_.push_back({ch, size, integral});
        };
    }

    void TearDown() override { card_.reset(); }

    // Starts the card for both channels as the switch does.
    void StartBoth()
    {
        ASSERT_EQ(card_->Start(), WaveOk);
        card_->SetDisabled(3, false);
        card_->SetDisabled(4, false);
        card_->SetChannelOpen(3, true);
        card_->SetChannelOpen(4, true);
    }

    struct Data {
        int channel, size, integral;
    };
    TClock clock_;
    FakeLine::Log log_;
    FakeLine* line_ = nullptr;
    int openResult_ = WaveOk;
    std::unique_ptr<TWaveIn> card_;
    std::vector<Event> events_;
    std::vector<Data> data_;
};

TEST(WaveInLevel, LevelOfMagnitudeInDecibels)
{
    struct Case {
        int magnitude, bits;
        double dB;
    } cases[] = {
        {0, 8, -1000.0}, // silence
        {128, 8, 0.0}, // a sample of 0 is full scale
        {64, 8, -6.0206}, // half scale
        {1, 8, -42.1442}, // the smallest step of 8 bits
        {0, 16, -1000.0}, {32767, 16, 0.0}, {3277, 16, -19.9994},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TWaveIn::LevelOfMagnitude(c.magnitude, c.bits), c.dB, 0.005) << c.magnitude << "@" << c.bits;
}

TEST_F(WaveInTest, ThresholdDecidesWhichBlocksSwitchOn)
{
    struct Case {
        const char* what;
        int threshold;
        int magnitude; // of the one non-silent sample, 0 = silence
        bool on;
    } cases[] = {
        {"silence, threshold -100", -100, 0, false},
        {"silence, threshold 0", 0, 0, false},
        {"silence, threshold -1000 (silence is not above it)", -1000, 0, false},
        {"silence, threshold -10000", -10000, 0, true},
        {"one small sample, threshold -1000", -1000, 1, true},
        {"full scale never exceeds 0 dB", 0, 128, false},
        {"-6 dB over -36", -36, 64, true},
        {"-42 dB under -36", -36, 1, false},
    };
    for (const Case& c : cases) {
        SetUp();
        StartBoth();
        card_->SetThreshold(3, c.threshold);
        events_.clear();
        line_->Push(PeakBlock8(Frames, c.magnitude, 0));
        EXPECT_EQ(card_->GetState(3), c.on) << c.what;
        EXPECT_EQ(!events_.empty() && events_.back() == (Event{3, true}), c.on) << c.what;
    }
}

TEST_F(WaveInTest, BlockIsSplitAndDeliveredOnlyForChannelsThatAreOn)
{
    StartBoth();
    card_->SetThreshold(3, -36);
    card_->SetThreshold(4, -36);
    QByteArray block = StereoBlock8(Frames, 128, 128);
    block[0] = char(20); // left: 108 below silence, about -1.5 dB
    block[3] = char(130); // right: 2 above silence, about -36.1 dB (not loud)
    line_->Push(block);
    ASSERT_EQ(data_.size(), 1u);
    EXPECT_EQ(data_[0].channel, 3);
    EXPECT_EQ(data_[0].size, Frames);
    EXPECT_EQ(data_[0].integral, -1);
    EXPECT_EQ(card_->SampleOf(3, 1), 20);
    EXPECT_EQ(card_->SampleOf(4, 2), 130);
    EXPECT_EQ(card_->SampleOf(3, Frames + 1), 128) << "outside the block reads as silence";
    EXPECT_EQ(card_->LevelOf(4), -36);
}

TEST_F(WaveInTest, OffDelayCountsFromFirstQuietBlockAndLoudBlockCancelsIt)
{
    StartBoth();
    card_->SetThreshold(3, -36);
    card_->SetOffDelay(3, 2);
    const QByteArray loud = PeakBlock8(Frames, 100, 0);
    const QByteArray quiet = StereoBlock8(Frames, 128, 128);
    // Pattern in quarter seconds: on, then quiet for 1.5 s, loud once, then quiet until the channel is off.
    line_->Push(loud); // t = 0.25: on
    for (int i = 0; i < 6; ++i)
        line_->Push(quiet); // hold runs from t = 0.5; at t = 2.0 still on
    EXPECT_TRUE(card_->GetState(3));
    line_->Push(loud); // t = 2.0: the hold is cancelled
    int quietBlocks = 0;
    while (card_->GetState(3) && quietBlocks < 40) {
        line_->Push(quiet);
        ++quietBlocks;
    }
    // The new hold starts with the first quiet block (t = 2.25) and ends at t = 4.25, when the block that
    // reaches that time arrives: the 9th quiet block after the loud one.
    EXPECT_EQ(quietBlocks, 9);
    EXPECT_EQ(events_, (std::vector<Event>{{3, true}, {3, false}}));
}

TEST_F(WaveInTest, StartForSecondChannelDoesNotReopenTheLine)
{
    ASSERT_EQ(card_->Start(), WaveOk);
    card_->SetChannelOpen(3, true);
    EXPECT_EQ(card_->Start(), WaveOk);
    EXPECT_EQ(log_.opens, 1);
    EXPECT_TRUE(card_->Active());
}

TEST_F(WaveInTest, DisablingBothChannelsStopsTheLineAfterSwitchingOff)
{
    StartBoth();
    card_->SetThreshold(3, -1000);
    line_->Push(PeakBlock8(Frames, 50, 0));
    ASSERT_TRUE(card_->GetState(3));
    card_->SetDisabled(4, true);
    EXPECT_TRUE(card_->Active());
    events_.clear();
    card_->SetDisabled(3, true);
    EXPECT_FALSE(card_->Active());
    EXPECT_EQ(log_.closes, 1);
    EXPECT_EQ(events_.front(), (Event{3, false}));
    EXPECT_FALSE(card_->GetChannelOpen(3));
}

TEST_F(WaveInTest, StopDeliversTheBlockInProgressOnceAndSwitchesOff)
{
    StartBoth();
    card_->SetThreshold(3, -1000);
    card_->SetThreshold(4, -1000);
    line_->Push(PeakBlock8(Frames, 50, 50));
    data_.clear();
    events_.clear();
    line_->SetPartial(PeakBlock8(100, 60, 60));
    card_->Stop();
    // Both channels get the partial block exactly once, then both switch off.
    ASSERT_EQ(data_.size(), 2u);
    EXPECT_EQ(data_[0].size, 100);
    EXPECT_EQ(data_[1].size, 100);
    EXPECT_EQ(events_, (std::vector<Event>{{3, false}, {4, false}}));
    EXPECT_FALSE(card_->Active());
}

TEST_F(WaveInTest, LineThatEndsSwitchesChannelsOff)
{
    StartBoth();
    card_->SetThreshold(4, -1000);
    QString reason;
    card_->OnLineEnded = [&reason](TWaveIn*, const QString& r) { reason = r; };
    line_->Push(PeakBlock8(Frames, 0, 30));
    events_.clear();
    line_->End(QStringLiteral("end of file"));
    EXPECT_EQ(events_, (std::vector<Event>{{4, false}}));
    EXPECT_FALSE(card_->Active());
    EXPECT_EQ(reason, QStringLiteral("end of file"));
}

TEST_F(WaveInTest, StartErrorsAreReturned)
{
    struct Case {
        int openResult;
        quint32 rate;
        int expected;
    } cases[] = {
        {WaveErrBadDevice, 8000, WaveErrBadDevice},
        {WaveErrAllocated, 8000, WaveErrAllocated},
        {WaveOk, 400000, WaveErrBadFormat}, // more frames per quarter second than the buffers hold
    };
    for (const Case& c : cases) {
        SetUp();
        openResult_ = c.openResult;
        card_->SetSampleRate(c.rate);
        EXPECT_EQ(card_->Start(), c.expected);
        EXPECT_FALSE(card_->Active());
        EXPECT_FALSE(card_->LastErrorText().isEmpty());
    }
}

TEST_F(WaveInTest, SixteenBitBlocksGiveWordsAndHalfTheBytes)
{
    card_->SetBitsPerSample(16);
    StartBoth();
    card_->SetThreshold(3, -1000);
    QByteArray block(Frames * 4, '\0');
    const qint16 left = -16384;
    memcpy(block.data(), &left, 2);
    line_->Push(block);
    ASSERT_EQ(data_.size(), 1u);
    EXPECT_EQ(data_[0].size, Frames * 2);
    EXPECT_EQ(card_->SampleOf(3, 1), -16384);
    EXPECT_EQ(card_->LevelOf(3), -6);
}

} // namespace
