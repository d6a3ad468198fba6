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
    : m_factory(std::move(factory))
{
    m_thread = std::thread([this] { Run(); });
}

TPlayEngine::~TPlayEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TPlayEngine::SetSource(std::shared_ptr<TPlaySource> source)
{
    {
        std::lock_guard lock(m_mutex);
        m_source = std::move(source);
        m_state = State::Stopped;
        m_seekFrame = 0;
        m_posFrame = 0;
        m_endFrame = 0;
        m_endMs = 0;
        m_posMs = 0;
        m_heardFrame = 0;
        m_error.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Play(qint64 fromMs, qint64 toMs)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_source || m_source->Rate() <= 0)
            return;
        const qint64 rate = m_source->Rate();
        const qint64 frames = m_source->Frames();
        fromMs = qBound<qint64>(0, fromMs, m_source->LengthMs());
        m_seekFrame = qMin(frames, fromMs * rate / 1000);
        m_endMs = qMax(fromMs, toMs);
        m_endFrame =
            toMs >= m_source->LengthMs() - 1 ? frames : qBound<qint64>(m_seekFrame, toMs * rate / 1000, frames);
        m_posMs = fromMs;
        m_heardFrame = m_seekFrame;
        m_state = State::Playing;
        m_error.clear();
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Pause()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Playing)
            return;
        m_state = State::Paused;
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Paused && m_state != State::Ended)
            return;
        m_state = State::Playing;
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Seek(qint64 ms)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_source || m_source->Rate() <= 0)
            return;
        ms = qBound<qint64>(0, ms, m_source->LengthMs());
        m_seekFrame = qMin(m_source->Frames(), ms * m_source->Rate() / 1000);
        m_posMs = ms;
        m_heardFrame = m_seekFrame;
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_state = State::Stopped;
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::SetVolume(int percent)
{
    m_volume = PlayPosition::ClampVolume(percent);
}

void TPlayEngine::SetSpeed(double speed)
{
    {
        std::lock_guard lock(m_mutex);
        speed = PlayPosition::ClampSpeed(speed);
        if (speed == m_speed)
            return;
        m_speed = speed;
        ++m_generation; // a run under way goes on from the frame heard at the new pace
    }
    m_wake.notify_all();
}

double TPlayEngine::Speed() const
{
    std::lock_guard lock(m_mutex);
    return m_speed;
}

TPlayEngine::State TPlayEngine::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

qint64 TPlayEngine::PositionFrame() const
{
    return m_heardFrame.load();
}

bool TPlayEngine::WaitWhilePlaying(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_applied == m_generation && m_state != State::Playing; });
}

QString TPlayEngine::LastError() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QString TPlayEngine::DeviceNote() const
{
    std::lock_guard lock(m_mutex);
    return m_deviceNote;
}

bool TPlayEngine::EnsureDevice(std::unique_lock<std::mutex>& lock)
{
    const int rate = m_source->Rate();
    const int channels = m_source->Channels();
    if (m_device && rate == m_deviceRate && channels == m_deviceChannels)
        return true;
    lock.unlock();
    QString note;
    if (!m_device && m_factory)
        m_device = m_factory();
    if (!m_device)
        m_device = std::make_unique<TNullPlaybackDevice>();
    bool ok = m_device->Open(rate, channels);
    if (!ok && !dynamic_cast<TNullPlaybackDevice*>(m_device.get())) {
        // No card, or a card that is busy: the sound is not heard, but the player runs its course.
        note = m_device->LastError + QStringLiteral("; playing on the null output");
        m_device = std::make_unique<TNullPlaybackDevice>();
        ok = m_device->Open(rate, channels);
    } else if (ok) {
        note = m_device->Name();
    }
    const QString error = ok ? QString() : m_device->LastError;
    lock.lock();
    if (!note.isEmpty())
        m_deviceNote = note;
    if (!ok) {
        m_error = error;
        m_device.reset();
        return false;
    }
    m_deviceRate = rate;
    m_deviceChannels = channels;
    return true;
}

void TPlayEngine::Run()
{
    std::unique_lock lock(m_mutex);
    bool running = false; // a run of writes is under way
    double next = 0; // the sound frame the next output frame plays (a fraction between two frames off 1x)
    qint64 runBase = 0; // frame at which the present run started
    double runSpeed = 1.0; // the pace of the present run
    std::vector<qint16> buffer, resampled;
    auto publish = [this](qint64 frame) {
        m_heardFrame = frame;
        if (m_source && m_source->Rate() > 0)
            m_posMs = frame * 1000 / m_source->Rate();
    };
    auto heardFrame = [&] {
        return qMin(qint64(std::ceil(next)), PlayPosition::SoundFrameAfter(runBase, m_device->Heard(), runSpeed));
    };
    while (!m_quit) {
        if (m_applied != m_generation) {
            m_applied = m_generation;
            if (running) {
                // The run ends here: what was heard is where a resume goes on; the rest queued is dropped.
                m_posFrame = heardFrame();
                m_device->Drop();
                running = false;
                publish(m_posFrame);
            }
            if (m_seekFrame >= 0) {
                m_posFrame = m_seekFrame;
                m_seekFrame = -1;
                m_heardFrame = m_posFrame; // the milliseconds were set as asked
            }
            if (m_state == State::Playing && m_source) {
                if (EnsureDevice(lock)) {
                    if (m_applied != m_generation)
                        continue; // a command came while the device opened
                    m_device->Drop();
                    runBase = m_posFrame;
                    next = double(m_posFrame);
                    runSpeed = m_speed;
                    running = true;
                } else {
                    m_state = State::Stopped;
                }
            }
            m_changed.notify_all();
        }
        if (!running) {
            m_wake.wait(lock);
            continue;
        }
        if (next >= double(m_endFrame)) {
            lock.unlock();
            m_device->Drain();
            lock.lock();
            if (m_applied != m_generation)
                continue;
            running = false;
            m_posFrame = m_endFrame;
            m_heardFrame = m_endFrame;
            m_posMs = m_endMs;
            m_state = State::Ended;
            m_changed.notify_all();
            continue;
        }
        const std::shared_ptr<TPlaySource> source = m_source;
        const int channels = source->Channels();
        const qint64 chunk = qMax(64, source->Rate() / ChunksPerSecond);
        const qint64 outCount = qMin<qint64>(chunk, PlayPosition::OutputFramesFor(next, m_endFrame, runSpeed));
        const qint64 first = qint64(next);
        // The sound frames the chunk's output frames lie between (one more for the interpolation off 1x).
        const qint64 count = runSpeed == 1.0
            ? outCount
            : qMin<qint64>(m_endFrame - first, qint64(std::floor(next + double(outCount - 1) * runSpeed)) - first + 2);
        buffer.resize(size_t(count * channels));
        const int volume = m_volume.load();
        lock.unlock();
        const qint64 got = source->Read(first, buffer.data(), count);
        qint64 outGot = got;
        qint16* out = buffer.data();
        if (got > 0 && runSpeed != 1.0) {
            // The output frames whose sound lies inside what was read.
            outGot =
                got < count ? qMax<qint64>(1, PlayPosition::OutputFramesFor(next, first + got, runSpeed)) : outCount;
            resampled.resize(size_t(outGot * channels));
            PlayPosition::Resample(buffer.data(), got, channels, next, runSpeed, resampled.data(), outGot);
            out = resampled.data();
        }
        if (got > 0 && volume != PlayPosition::MaxVolume) {
            for (qint64 i = 0; i < outGot * channels; ++i)
                out[i] = PlayPosition::Scaled(out[i], volume);
        }
        bool written = got > 0 && m_device->Write(out, outGot);
        lock.lock();
        if (got <= 0) {
            // The sound ends early (a damaged block, a shortened file): the range ends where the sound does.
            if (got < 0)
                m_error = source->Error();
            m_endFrame = first;
            continue;
        }
        if (!written) {
            m_error = m_device->LastError;
            m_device.reset();
            running = false;
            m_state = State::Stopped;
            m_changed.notify_all();
            continue;
        }
        next = runSpeed == 1.0 ? double(first + got) : next + double(outGot) * runSpeed;
        if (m_applied == m_generation)
            publish(qMin(m_endFrame, heardFrame()));
    }
    if (m_device)
        m_device->Close();
}
