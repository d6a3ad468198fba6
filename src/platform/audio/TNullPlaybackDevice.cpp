#include "platform/audio/TNullPlaybackDevice.h"

TNullPlaybackDevice::TNullPlaybackDevice(TPlaybackClock* clock)
    : clock_(clock ? clock : &TPlaybackClock::Wall())
{
}

bool TNullPlaybackDevice::Open(int rate, int channels)
{
    if (rate <= 0 || channels <= 0) {
        LastError = QStringLiteral("cannot play %1 channels at %2 samples per second").arg(channels).arg(rate);
        return false;
    }
    rate_ = rate;
    channels_ = channels;
    Drop();
    return true;
}

qint64 TNullPlaybackDevice::PlayedAtUs(qint64 frames) const
{
    // Rounded up, so that Heard() at that moment counts frame n in.
    return startUs_ + ((frames - runStart_) * 1000000 + rate_ - 1) / rate_;
}

qint64 TNullPlaybackDevice::Heard()
{
    if (rate_ <= 0)
        return 0;
    const qint64 played = runStart_ + (clock_->NowUs() - startUs_) * rate_ / 1000000;
    return qMin(played, written_);
}

bool TNullPlaybackDevice::Write(const qint16* frames, qint64 count)
{
    if (rate_ <= 0) {
        LastError = QStringLiteral("the output is not open");
        return false;
    }
    if (count <= 0)
        return true;
    // A queue that ran dry starts a new run: the card would have played silence in the gap.
    const qint64 heard = Heard();
    if (heard >= written_) {
        runStart_ = written_;
        startUs_ = clock_->NowUs();
    }
    if (Tap)
        Tap(frames, count, channels_);
    written_ += count;
    // Room for the next write: wait until no more than the queue's length is left to play.
    const qint64 queue = qint64(rate_) * QueueMs / 1000;
    if (written_ - queue > runStart_)
        clock_->SleepUntilUs(PlayedAtUs(written_ - queue));
    return true;
}

void TNullPlaybackDevice::Drop()
{
    written_ = 0;
    runStart_ = 0;
    startUs_ = clock_->NowUs();
}

void TNullPlaybackDevice::Drain()
{
    if (rate_ > 0 && written_ > runStart_)
        clock_->SleepUntilUs(PlayedAtUs(written_));
}

void TNullPlaybackDevice::Close()
{
    rate_ = 0;
    written_ = 0;
}
