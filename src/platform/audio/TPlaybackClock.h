#pragma once
// The clock that paces the null playback output: the monotonic wall clock, or a virtual clock for tests and
// benchmarks whose sleeps jump to their deadline at once (playback as fast as the decoder, positions exact).

#include <QtGlobal>

#include <atomic>

class TPlaybackClock {
public:
    virtual ~TPlaybackClock() = default;
    // Microseconds since an arbitrary origin; never goes back.
    virtual qint64 NowUs() = 0;
    // Returns once NowUs() has reached us.
    virtual void SleepUntilUs(qint64 us) = 0;

    // The process's monotonic clock.
    static TPlaybackClock& Wall();
};

// Time that moves only when someone sleeps: SleepUntilUs sets it to the deadline and returns at once.
class TVirtualPlaybackClock : public TPlaybackClock {
public:
    qint64 NowUs() override { return now_.load(); }
    void SleepUntilUs(qint64 us) override
    {
        qint64 now = now_.load();
        while (us > now && !now_.compare_exchange_weak(now, us)) {
        }
    }

private:
    std::atomic<qint64> now_{0};
};
