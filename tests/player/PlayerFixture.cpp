/*
 * Writes the ramp sounds, steps the clock and records what the player hands to its null output. A
 * frame's identity is packed into its two samples by WriteRampSound and unpacked by Tap, so the
 * two must change together. The clock and the recordings are each guarded by a mutex, because the
 * output and the test may use them from different threads.
 */
#include "PlayerFixture.h"

#include <QDateTime>
#include <sndfile.h>

std::ostream& operator<<(std::ostream& out, const TPlayedRun& run)
{
    return out << "{sound " << run.sound << ", frames " << run.first << ".." << run.first + run.frames << "}";
}

bool WriteRampSound(const QString& file, int sound, qint64 ms, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sf = sf_open(file.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    const qint64 frames = ms * rate / 1000;
    std::vector<qint16> buffer;
    for (qint64 at = 0; at < frames;) {
        const qint64 n = qMin<qint64>(65536, frames - at);
        buffer.resize(size_t(n * 2));
        for (qint64 i = 0; i < n; ++i) {
            buffer[size_t(2 * i)] = qint16((at + i) & 0x7fff);
            // Frame 40000 of sound 3 becomes left 7232 and right 3 * 1024 + 1 = 3073. The right
            // sample fits 16 bits only for sounds up to 31.
            buffer[size_t(2 * i + 1)] = qint16(sound * 1024 + ((at + i) >> 15));
        }
        if (sf_writef_short(sf, buffer.data(), n) != n) {
            sf_close(sf);
            return false;
        }
        at += n;
    }
    return sf_close(sf) == 0;
}

qint64 TSteppedPlaybackClock::NowUs()
{
    std::lock_guard lock(mutex_);
    return now_;
}

void TSteppedPlaybackClock::SleepUntilUs(qint64 us)
{
    std::unique_lock lock(mutex_);
    // In free mode the deadline is reached before the wait begins, so the wait returns at once.
    if (free_)
        now_ = qMax(now_, us);
    sleepingUntil_ = us;
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= us; });
    sleepingUntil_ = -1;
}

qint64 TSteppedPlaybackClock::WaitForSleep()
{
    std::unique_lock lock(mutex_);
    // The strict comparison skips a sleeper whose deadline has been reached but which has not
    // woken yet to clear it.
    const bool sleeping = changed_.wait_for(lock, std::chrono::seconds(60), [&] { return sleepingUntil_ > now_; });
    return sleeping ? sleepingUntil_ : -1;
}

void TSteppedPlaybackClock::RunFree()
{
    std::lock_guard lock(mutex_);
    free_ = true;
    // Releases an output already asleep; with none, the -1 leaves the time alone.
    now_ = qMax(now_, sleepingUntil_);
    changed_.notify_all();
}

void TSteppedPlaybackClock::AdvanceTo(qint64 us)
{
    std::lock_guard lock(mutex_);
    now_ = qMax(now_, us);
    changed_.notify_all();
}

PlayerFixture::PlayerFixture()
    : player(std::make_unique<Tfrm_SvPlr>())
{
    // outputClock is read when the device is made, not here, so a test body can still replace it.
    player->SetDeviceFactory([this] {
        auto device = std::make_unique<TNullPlaybackDevice>(outputClock);
        device->Tap = [this](const qint16* frames, qint64 count, int channels) { Tap(frames, count, channels); };
        return device;
    });
    QObject::connect(player.get(), &Tfrm_SvPlr::ErrorMessage,
                     [this](const QString& text) { messages.push_back(text); });
}

PlayerFixture::~PlayerFixture()
{
    // The player goes first because its callbacks use messages, the mutex and the recordings,
    // which are declared after it and would otherwise be destroyed before it.
    player.reset();
}

void PlayerFixture::Tap(const qint16* frames, qint64 count, int channels)
{
    std::lock_guard lock(mutex_);
    if (channels == 1) {
        mono_.insert(mono_.end(), frames, frames + count);
        return;
    }
    for (qint64 i = 0; i < count; ++i) {
        const int sound = frames[2 * i + 1] / 1024;
        const qint64 frame = (qint64(frames[2 * i + 1] % 1024) << 15) | frames[2 * i];
        // Only the direct successor extends a run, so a skipped or repeated frame starts a new
        // one.
        if (!runs_.empty() && runs_.back().sound == sound && runs_.back().first + runs_.back().frames == frame)
            ++runs_.back().frames;
        else
            runs_.push_back({sound, frame, 1});
    }
}

void PlayerFixture::PlayOutAndTick()
{
    ASSERT_TRUE(player->Engine().WaitWhilePlaying(60000)) << "the engine still plays";
    player->Tick();
}

std::vector<TPlayedRun> PlayerFixture::TakeRuns()
{
    // Waits before taking the mutex, since Tap needs it to finish playing.
    EXPECT_TRUE(player->Engine().WaitWhilePlaying(60000)) << "the engine still plays";
    std::lock_guard lock(mutex_);
    return std::exchange(runs_, {});
}

std::vector<qint16> PlayerFixture::TakeMono()
{
    std::lock_guard lock(mutex_);
    return std::exchange(mono_, {});
}
