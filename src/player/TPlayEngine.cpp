#include "player/TPlayEngine.h"

#include "platform/audio/TNullPlaybackDevice.h"

#include <chrono>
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
        state_ = State::Paused;
        ++generation_;
    }
    wake_.notify_all();
}

void TPlayEngine::Resume()
{
    {
        std::lock_guard lock(mutex_);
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
    const int rate = source_->Rate();
    const int channels = source_->Channels();
    if (device_ && rate == deviceRate_ && channels == deviceChannels_)
        return true;
    lock.unlock();
    QString note;
    if (!device_ && factory_)
        device_ = factory_();
    if (!device_)
        device_ = std::make_unique<TNullPlaybackDevice>();
    bool ok = device_->Open(rate, channels);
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
    qint64 next = 0; // next frame to write
    qint64 runBase = 0; // frame at which the present run started
    std::vector<qint16> buffer;
    auto publish = [this](qint64 frame) {
        heardFrame_ = frame;
        if (source_ && source_->Rate() > 0)
            posMs_ = frame * 1000 / source_->Rate();
    };
    while (!quit_) {
        if (applied_ != generation_) {
            applied_ = generation_;
            if (running) {
                // The run ends here: what was heard is where a resume goes on; the rest queued is dropped.
                posFrame_ = qMin(next, runBase + device_->Heard());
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
                    runBase = next = posFrame_;
                    running = true;
                } else {
                    state_ = State::Stopped;
                }
            }
            changed_.notify_all();
        }
        if (!running) {
            wake_.wait(lock);
            continue;
        }
        if (next >= endFrame_) {
            lock.unlock();
            device_->Drain();
            lock.lock();
            if (applied_ != generation_)
                continue;
            running = false;
            posFrame_ = endFrame_;
            heardFrame_ = endFrame_;
            posMs_ = endMs_;
            state_ = State::Ended;
            changed_.notify_all();
            continue;
        }
        const std::shared_ptr<TPlaySource> source = source_;
        const int channels = source->Channels();
        const qint64 count = qMin<qint64>(endFrame_ - next, qMax(64, source->Rate() / ChunksPerSecond));
        buffer.resize(size_t(count * channels));
        lock.unlock();
        const qint64 got = source->Read(next, buffer.data(), count);
        bool written = got > 0 && device_->Write(buffer.data(), got);
        const qint64 heard = written ? device_->Heard() : 0;
        lock.lock();
        if (got <= 0) {
            // The sound ends early (a damaged block, a shortened file): the range ends where the sound does.
            if (got < 0)
                error_ = source->Error();
            endFrame_ = next;
            continue;
        }
        if (!written) {
            error_ = device_->LastError;
            device_.reset();
            running = false;
            state_ = State::Stopped;
            changed_.notify_all();
            continue;
        }
        next += got;
        if (applied_ == generation_)
            publish(runBase + heard);
    }
    if (device_)
        device_->Close();
}
