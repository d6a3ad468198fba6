#pragma once
// The null output: consumes frames at the pace of a clock as a sound card would, with a queue of QueueMs, and
// plays nothing. With the wall clock it stands in for a missing card; with a virtual clock it runs as fast as
// it is fed. A tap, when set, sees every frame handed to it (tests check what was played, the benchmark when).

#include "platform/audio/TPlaybackClock.h"
#include "platform/audio/TPlaybackDevice.h"

#include <functional>

class TNullPlaybackDevice : public TPlaybackDevice {
public:
    static constexpr int QueueMs = 100;

    explicit TNullPlaybackDevice(TPlaybackClock* clock = nullptr);

    bool Open(int rate, int channels) override;
    bool Write(const qint16* frames, qint64 count) override;
    qint64 Heard() override;
    void Drop() override;
    void Drain() override;
    void Close() override;
    QString Name() const override { return QStringLiteral("null output"); }

    // Called from the writing thread with every frame written, before Write waits.
    std::function<void(const qint16* frames, qint64 count, int channels)> Tap;

private:
    // The moment (clock microseconds) at which frame n of the present run has been played.
    qint64 PlayedAtUs(qint64 frames) const;

    TPlaybackClock* clock_;
    int rate_ = 0;
    int channels_ = 0;
    qint64 startUs_ = 0; // when the present run began (after Open, Drop or an underrun)
    qint64 runStart_ = 0; // frames heard before the present run
    qint64 written_ = 0; // frames written since Open or Drop
};
