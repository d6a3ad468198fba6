#pragma once
// The playback engine: plays a range of a play source on a playback device from a thread of its own, with
// pause, resume and seek, positions in milliseconds. The player's window core drives it from the main thread
// and polls the position with its timer; nothing calls back.
//
// States: Stopped --Play--> Playing --Pause--> Paused --Resume--> Playing; Playing reaches the end of its range
// --> Ended (position exactly the end); Stop from any state --> Stopped. Seek moves the position in any state;
// while playing, the sound goes on from there at once.
//
// The output thread reads the source in chunks of 20 ms and writes them to the device, which paces it; it takes
// the commands between two chunks and publishes the position heard (written minus queued) after each. A device
// that cannot be opened (no sound card) is replaced by the null output on the wall clock, so playback still runs
// its course; DeviceNote() says so.
//
// Volume and speed: the volume scales every chunk as it is written (a change is heard within one chunk); another
// speed starts a new run from the frame heard, whose chunks are resampled (linear interpolation) so that the
// device keeps the sound's rate: at 2x the sound goes by twice as fast (and higher), at 0.5x half as fast.

#include "platform/audio/TPlaybackDevice.h"
#include "player/TPlaySource.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TPlayEngine {
public:
    enum class State { Stopped, Playing, Paused, Ended };
    using DeviceFactory = std::function<std::unique_ptr<TPlaybackDevice>()>;

    // The factory makes the device when the first sound is played (and again after a failure).
    explicit TPlayEngine(DeviceFactory factory);
    ~TPlayEngine();
    TPlayEngine(const TPlayEngine&) = delete;
    TPlayEngine& operator=(const TPlayEngine&) = delete;

    // The sound to play (nullptr: none); stops what plays, position 0.
    void SetSource(std::shared_ptr<TPlaySource> source);
    // Plays from fromMs to toMs (a toMs at or past the last millisecond plays to the end of the sound).
    void Play(qint64 fromMs, qint64 toMs);
    void Pause();
    // Goes on from the position to the end of the range last played.
    void Resume();
    void Seek(qint64 ms);
    void Stop();
    // Per cent of the samples' level, 0..100 (PlayPosition::ClampVolume).
    void SetVolume(int percent);
    int Volume() const { return volume_.load(); }
    // 0.5..2 times the sound's own pace (PlayPosition::ClampSpeed); the position stays where it is.
    void SetSpeed(double speed);
    double Speed() const;

    State GetState() const;
    qint64 PositionMs() const { return posMs_.load(); }
    // The frame the output will play next (after the last frame heard).
    qint64 PositionFrame() const;
    // Waits until the engine is no longer playing (range ended, stopped, paused) or timeoutMs passed; true when
    // it is no longer playing.
    bool WaitWhilePlaying(int timeoutMs);
    // The last failure of the source or the device, empty when none.
    QString LastError() const;
    // Which device plays, and why it is the null output when it replaced the one asked for.
    QString DeviceNote() const;

private:
    void Run();
    // On the output thread with the lock held: the device is open for the source's format.
    bool EnsureDevice(std::unique_lock<std::mutex>& lock);

    DeviceFactory factory_;
    mutable std::mutex mutex_;
    std::condition_variable wake_; // commands for the output thread
    std::condition_variable changed_; // state changes for waiters
    std::shared_ptr<TPlaySource> source_;
    State state_ = State::Stopped;
    quint64 generation_ = 0; // every command counts up; the thread restarts its run when it changed
    quint64 applied_ = 0; // the last generation the output thread has taken
    qint64 posFrame_ = 0; // next frame to play when a run starts
    qint64 seekFrame_ = -1; // a seek not yet taken by the thread
    qint64 endFrame_ = 0; // end of the range (exclusive)
    qint64 endMs_ = 0; // the range's end as asked, the position once it is reached
    std::atomic<qint64> posMs_{0};
    std::atomic<qint64> heardFrame_{0};
    std::atomic<int> volume_{100};
    double speed_ = 1.0;
    QString error_;
    QString deviceNote_;
    std::unique_ptr<TPlaybackDevice> device_; // used by the output thread only
    int deviceRate_ = 0;
    int deviceChannels_ = 0;
    bool quit_ = false;
    std::thread thread_;
};
