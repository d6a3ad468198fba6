#pragma once
// The player on a null output with a virtual clock: whatever plays runs as fast as it decodes, and every frame
// handed to the output is recorded as runs of consecutive frames of one sound. The sounds of the tests are
// 16-bit stereo ramps that carry their own identity and frame number (left: frame & 0x7fff, right: the sound's
// number x 1024 + frame >> 15), so a run says exactly which frames of which file were played.

#include "platform/audio/TNullPlaybackDevice.h"
#include "support/TestSound.h"
#include "pack/ExportNames.h"
#include "player/Tfrm_SvPlr.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// A clock the test moves: the output's sleeps wait until the test has moved the time past their deadline.
class TSteppedPlaybackClock : public TPlaybackClock {
public:
    qint64 NowUs() override;
    void SleepUntilUs(qint64 us) override;
    // Waits until the output sleeps for a moment still to come, and returns that moment (-1 after 60 s).
    qint64 WaitForSleep();
    void AdvanceTo(qint64 us);
    // From now on the time jumps to every deadline at once, as on the virtual clock.
    void RunFree();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 now_ = 0;
    qint64 sleepingUntil_ = -1;
    bool free_ = false;
};

struct TPlayedRun {
    int sound;
    qint64 first;
    qint64 frames;
    bool operator==(const TPlayedRun&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TPlayedRun& run);

// Writes a ramp sound of `ms` milliseconds at the rate; false when it could not be written.
bool WriteRampSound(const QString& file, int sound, qint64 ms, int rate = 8000);

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture();
    ~PlayerFixture() override;

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    // Waits until the engine has played its range (or stopped) and runs one timer tick.
    void PlayOutAndTick();
    // The runs of stereo ramps played so far (after the engine has played its range), then forgotten.
    std::vector<TPlayedRun> TakeRuns();
    // The mono frames played so far, then forgotten.
    std::vector<qint16> TakeMono();

    QTemporaryDir dir;
    TVirtualPlaybackClock clock;
    // The clock the output is made with (before the first sound plays): the virtual clock unless a test sets
    // another.
    TPlaybackClock* outputClock = &clock;
    std::unique_ptr<Tfrm_SvPlr> player;
    std::vector<QString> messages;

private:
    std::mutex mutex_;
    std::vector<TPlayedRun> runs_;
    std::vector<qint16> mono_;
    void Tap(const qint16* frames, qint64 count, int channels);
};
