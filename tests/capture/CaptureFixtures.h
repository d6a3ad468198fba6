#pragma once
// Test lines and sound files for the capture tests.

#include "capture/Tfrm_SvVX.h"
#include "support/TestSound.h"
#include "capture/THandOver.h"
#include "platform/audio/TWaveDevice.h"
#include "platform/clock/TClock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// A private folder with the journal and the channels' buffer names in it, the settings set to channels
// lines, and the hand-over; a test makes the settings window (vx_) itself.
class CaptureWorkspace : public ::testing::Test {
protected:
    void Prepare(int channels);
    void TearDown() override;

    QTemporaryDir tmp_;
    QString root_;
    TClock clock_;
    std::unique_ptr<THandOver> handOver_;
    std::unique_ptr<Tfrm_SvVX> vx_;
};

// A line the test feeds by hand: Push delivers one block at once (after moving the card slot's stream time
// to the end of the block, like a virtual card in fast mode).
class FakeLine : public TWaveDevice {
public:
    struct Log {
        int opens = 0;
        int closes = 0;
    };
    FakeLine(Log* log, TClock* clock, int slot, int openResult = WaveOk)
        : log_(log)
        , clock_(clock)
        , slot_(slot)
        , openResult_(openResult)
    {
    }
    int Open(const TWaveFormat& format, int blockBytes) override
    {
        ++log_->opens;
        if (openResult_ != WaveOk) {
            SetErrorText(QStringLiteral("test line refuses to open"));
            return openResult_;
        }
        format_ = format;
        blockBytes_ = blockBytes;
        open_ = true;
        startMs_ = clock_->WallMs();
        elapsedFrames_ = 0;
        clock_->AttachStream(slot_, startMs_);
        return WaveOk;
    }
    QByteArray Close() override
    {
        if (!open_)
            return {};
        ++log_->closes;
        open_ = false;
        QByteArray rest;
        rest.swap(partial_);
        return rest;
    }
    bool IsOpen() const override { return open_; }
    QString Description() const override { return QStringLiteral("test line"); }

    // Delivers one block; the slot's stream time moves by the block's length first.
    void Push(const QByteArray& block)
    {
        elapsedFrames_ += block.size() / format_.BlockAlign();
        clock_->AdvanceStream(slot_, startMs_ + elapsedFrames_ * 1000 / qint64(format_.sampleRate));
        Q_EMIT BlockReady(block);
    }
    void SetPartial(const QByteArray& bytes) { partial_ = bytes; }
    void End(const QString& reason) { Q_EMIT Ended(reason); }
    int BlockBytes() const { return blockBytes_; }

private:
    Log* log_;
    TClock* clock_;
    int slot_;
    int openResult_;
    bool open_ = false;
    TWaveFormat format_;
    int blockBytes_ = 0;
    qint64 elapsedFrames_ = 0;
    qint64 startMs_ = 0;
    QByteArray partial_;
};

// 8-bit stereo frames: every frame gets (left, right).
QByteArray StereoBlock8(int frames, quint8 left, quint8 right);
// One 8-bit block whose samples are silence except one sample at the given magnitude on each side.
QByteArray PeakBlock8(int frames, int leftMagnitude, int rightMagnitude);
