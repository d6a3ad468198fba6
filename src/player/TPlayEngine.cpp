/*
 * Plays a range of a source on an output thread that takes its orders from shared fields. Each
 * command changes those fields under mutex_, counts generation_ up and wakes the thread. Run
 * compares applied_ with generation_ at the head of its loop, breaks off the run under way and
 * starts another if the state is Playing. Reading, writing, draining and opening the device happen
 * with the lock released, so generation_ has to be compared again afterwards.
 */
#include "player/TPlayEngine.h"

#include "platform/audio/TNullPlaybackDevice.h"
#include "player/PlayPosition.h"

#include <chrono>
#include <cmath>
#include <vector>

namespace {
constexpr int ChunksPerSecond = 50; // 20 ms of sound per write
}

TPlayEngine::TPlayEngine(DeviceFactory factory)
    : factory_(std::move(factory))
{
    thread_ = std::thread([this] { Run(); });
}

TPlayEngine::~TPlayEngine()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the thread cannot go to sleep between its test of quit_ and the
        // notify.
        quit_ = true;
        ++generation_;
    }
    wake_.notify_all();
    thread_.join();
}

void TPlayEngine::SetSource(std::shared_ptr<TPlaySource> source)
{
    {
        std::lock_guard lock(mutex_);
        source_ = std::move(source);
        // Play must follow: the range is empty now and Resume does nothing from Stopped.
        state_ = State::Stopped;
        seekFrame_ = 0;
        posFrame_ = 0;
        endFrame_ = 0;
        endMs_ = 0;
        posMs_ = 0;
        heardFrame_ = 0;
        error_.clear();
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Play(qint64 fromMs, qint64 toMs)
{
    {
        std::lock_guard lock(mutex_);
        if (!source_ || source_->Rate() <= 0)
            return;
        const qint64 rate = source_->Rate();
        const qint64 frames = source_->Frames();
        fromMs = qBound<qint64>(0, fromMs, source_->LengthMs());
        seekFrame_ = qMin(frames, fromMs * rate / 1000);
        endMs_ = qMax(fromMs, toMs);
        // The last millisecond stands for the end of the sound. With 8004 frames at 8000 per
        // second LengthMs is 1000; a toMs of 999 would give frame 7992 and lose 12 frames, so all
        // 8004 are taken.
        endFrame_ = toMs >= source_->LengthMs() - 1 ? frames : qBound<qint64>(seekFrame_, toMs * rate / 1000, frames);
        posMs_ = fromMs;
        heardFrame_ = seekFrame_;
        state_ = State::Playing;
        error_.clear();
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Pause()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Playing)
            return;
        // endFrame_ is left alone, so Resume still knows where the range ends.
        state_ = State::Paused;
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Resume()
{
    {
        std::lock_guard lock(mutex_);
        // From Ended this is of use after a Seek; without one the position is still the end of the
        // range and the run ends again at once.
        if (state_ != State::Paused && state_ != State::Ended)
            return;
        state_ = State::Playing;
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Seek(qint64 ms)
{
    {
        std::lock_guard lock(mutex_);
        if (!source_ || source_->Rate() <= 0)
            return;
        ms = qBound<qint64>(0, ms, source_->LengthMs());
        // The state and the end of the range stay. A place at or past endFrame_ ends a playing
        // range straight away.
        seekFrame_ = qMin(source_->Frames(), ms * source_->Rate() / 1000);
        posMs_ = ms;
        heardFrame_ = seekFrame_;
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Stop()
{
    {
        std::lock_guard lock(mutex_);
        state_ = State::Stopped;
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::SetVolume(int percent)
{
    volume_ = PlayPosition::ClampVolume(percent);
}

void TPlayEngine::SetSpeed(double speed)
{
    {
        std::lock_guard lock(mutex_);
        speed = PlayPosition::ClampSpeed(speed);
        // The same speed does not count as a command, as a new run would drop the queued sound for
        // nothing.
        if (speed == speed_)
            return;
        speed_ = speed;
        ++generation_; // a run under way goes on from the frame heard at the new pace
    }
    wake_.notify_all();
}

double TPlayEngine::Speed() const
{
    std::lock_guard lock(mutex_);
    return speed_;
}

TPlayEngine::State TPlayEngine::GetState() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

qint64 TPlayEngine::PositionFrame() const
{
    return heardFrame_.load();
}

bool TPlayEngine::WaitWhilePlaying(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // state_ changes at once in Pause and Stop, but the run goes on until the thread takes the
    // command; applied_ tells that it has.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return applied_ == generation_ && state_ != State::Playing; });
}

QString TPlayEngine::LastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

QString TPlayEngine::DeviceNote() const
{
    std::lock_guard lock(mutex_);
    return deviceNote_;
}

bool TPlayEngine::EnsureDevice(std::unique_lock<std::mutex>& lock)
{
    // The format is copied while the lock is held, because source_ may be replaced while the
    // device opens.
    const int rate = source_->Rate();
    const int channels = source_->Channels();
    if (device_ && rate == deviceRate_ && channels == deviceChannels_)
        return true;
    // Opening may take time; commands can come in meanwhile, and Run checks for them on return.
    lock.unlock();
    QString note;
    if (!device_ && factory_)
        device_ = factory_();
    if (!device_)
        device_ = std::make_unique<TNullPlaybackDevice>();
    bool ok = device_->Open(rate, channels);
    // A null output that fails is not replaced by another one; its error is reported below.
    if (!ok && !dynamic_cast<TNullPlaybackDevice*>(device_.get())) {
        // No card, or a card that is busy: the sound is not heard, but the player runs its course.
        note = device_->LastError + QStringLiteral("; playing on the null output");
        device_ = std::make_unique<TNullPlaybackDevice>();
        ok = device_->Open(rate, channels);
    } else if (ok) {
        note = device_->Name();
    }
    const QString error = ok ? QString() : device_->LastError;
    lock.lock();
    if (!note.isEmpty())
        deviceNote_ = note;
    if (!ok) {
        error_ = error;
        // Without a device the next attempt asks the factory again.
        device_.reset();
        return false;
    }
    deviceRate_ = rate;
    deviceChannels_ = channels;
    return true;
}

void TPlayEngine::Run()
{
    std::unique_lock lock(mutex_);
    bool running = false; // a run of writes is under way
    double next = 0; // the sound frame the next output frame plays (a fraction between two frames off 1x)
    qint64 runBase = 0; // frame at which the present run started
    double runSpeed = 1.0; // the pace of the present run
    std::vector<qint16> buffer, resampled;
    auto publish = [this](qint64 frame) {
        heardFrame_ = frame;
        if (source_ && source_->Rate() > 0)
            posMs_ = frame * 1000 / source_->Rate();
    };
    auto heardFrame = [&] {
        // The position heard is held at what has been written, with a fraction of a frame rounded
        // up.
        return qMin(qint64(std::ceil(next)), PlayPosition::SoundFrameAfter(runBase, device_->Heard(), runSpeed));
    };
    while (!quit_) {
        if (applied_ != generation_) {
            applied_ = generation_;
            if (running) {
                // The run ends here: what was heard is where a resume goes on; the rest queued is dropped.
                posFrame_ = heardFrame();
                device_->Drop();
                running = false;
                publish(posFrame_);
            }
            if (seekFrame_ >= 0) {
                posFrame_ = seekFrame_;
                seekFrame_ = -1;
                heardFrame_ = posFrame_; // the milliseconds were set as asked
            }
            if (state_ == State::Playing && source_) {
                if (EnsureDevice(lock)) {
                    if (applied_ != generation_)
                        continue; // a command came while the device opened
                    device_->Drop();
                    // heardFrame() reckons from runBase and runSpeed for the whole run, so another
                    // place or pace needs a new run.
                    runBase = posFrame_;
                    next = double(posFrame_);
                    runSpeed = speed_;
                    running = true;
                } else {
                    state_ = State::Stopped;
                }
            }
            changed_.notify_all();
        }
        if (!running) {
            // A wake without a command does no harm: the loop tests everything again.
            wake_.wait(lock);
            continue;
        }
        if (next >= double(endFrame_)) {
            // The queue plays out with the lock released. If a command came meanwhile, the loop
            // head takes it and the range does not count as ended.
            lock.unlock();
            device_->Drain();
            lock.lock();
            if (applied_ != generation_)
                continue;
            running = false;
            posFrame_ = endFrame_;
            heardFrame_ = endFrame_;
            // The end as asked, not worked out from the frame, so a caller can compare for
            // equality. It holds also when endFrame_ was lowered because the sound ended early.
            posMs_ = endMs_;
            state_ = State::Ended;
            changed_.notify_all();
            continue;
        }
        // An own reference keeps the source alive through the unlocked read, even if SetSource
        // replaces it.
        const std::shared_ptr<TPlaySource> source = source_;
        const int channels = source->Channels();
        // At 8000 frames per second a chunk is 160 frames; below 3200 the least of 64 applies.
        const qint64 chunk = qMax(64, source->Rate() / ChunksPerSecond);
        const qint64 outCount = qMin<qint64>(chunk, PlayPosition::OutputFramesFor(next, endFrame_, runSpeed));
        // At 2x from frame 10, 160 output frames reach 10 + 159 x 2 = 328. Interpolation there
        // also needs 329, so count is 328 - 10 + 2 = 320, or less at the end of the range.
        const qint64 first = qint64(next);
        // The sound frames the chunk's output frames lie between (one more for the interpolation off 1x).
        const qint64 count = runSpeed == 1.0
            ? outCount
            : qMin<qint64>(endFrame_ - first, qint64(std::floor(next + double(outCount - 1) * runSpeed)) - first + 2);
        buffer.resize(size_t(count * channels));
        const int volume = volume_.load();
        lock.unlock();
        // Read may wait for a block to be decoded, so the lock must not be held here.
        const qint64 got = source->Read(first, buffer.data(), count);
        qint64 outGot = got;
        qint16* out = buffer.data();
        if (got > 0 && runSpeed != 1.0) {
            // The output frames whose sound lies inside what was read.
            outGot =
                got < count ? qMax<qint64>(1, PlayPosition::OutputFramesFor(next, first + got, runSpeed)) : outCount;
            // outGot is at least 1 when something was read, so next moves on with each chunk
            // written.
            resampled.resize(size_t(outGot * channels));
            PlayPosition::Resample(buffer.data(), got, channels, next, runSpeed, resampled.data(), outGot);
            out = resampled.data();
        }
        if (got > 0 && volume != PlayPosition::MaxVolume) {
            for (qint64 i = 0; i < outGot * channels; ++i)
                out[i] = PlayPosition::Scaled(out[i], volume);
        }
        bool written = got > 0 && device_->Write(out, outGot);
        lock.lock();
        if (got <= 0) {
            // The sound ends early (a damaged block, a shortened file): the range ends where the sound does.
            if (got < 0)
                error_ = source->Error();
            endFrame_ = first;
            continue;
        }
        if (!written) {
            error_ = device_->LastError;
            // A failed device is let go; the next run makes a new one.
            device_.reset();
            running = false;
            state_ = State::Stopped;
            changed_.notify_all();
            continue;
        }
        // Off 1x the fraction is carried into the next chunk: 160 frames at 1.5x take next from 10
        // to 250.
        next = runSpeed == 1.0 ? double(first + got) : next + double(outGot) * runSpeed;
        // With a command waiting, the loop head publishes the place where the run broke off
        // instead.
        if (applied_ == generation_)
            publish(qMin(endFrame_, heardFrame()));
    }
    if (device_)
        device_->Close();
}
