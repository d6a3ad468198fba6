/*
 * Runs playback on one output thread that callers steer through shared state. Each command changes
 * that state under m_mutex, raises m_generation and wakes the thread. Run sees that m_applied
 * differs, ends the present run of writes, takes over a pending seek and starts a new run if the
 * state is Playing. The device is used by the output thread alone, and the lock is released around
 * slow device and source calls, so commands can arrive at those points; the generation is compared
 * again after them.
 */
#include "player/TPlayEngine.h"

#include "platform/audio/TNullPlaybackDevice.h"

#include <chrono>
#include <vector>

namespace {
constexpr int ChunksPerSecond = 50; // 20 ms of sound per write
}

TPlayEngine::TPlayEngine(DeviceFactory factory)
    : m_factory(std::move(factory))
{
    // Started in the body, when all members that Run uses have been built.
    m_thread = std::thread([this] { Run(); });
}

TPlayEngine::~TPlayEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        // Raising the generation also keeps a drain under way from being taken as a normal end.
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
        // The pending seek to 0 replaces the position that the thread takes from the old sound
        // when it ends that run.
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
        // At 8000 frames per second, 1500 ms is frame 12000.
        m_seekFrame = qMin(frames, fromMs * rate / 1000);
        m_endMs = qMax(fromMs, toMs);
        // An end in the last millisecond or later takes the exact frame count. This also keeps a
        // huge toMs out of the multiplication, where it would overflow.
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
        // The place to resume from is not known here; the output thread works it out from the
        // device when it takes the command.
        m_state = State::Paused;
        ++m_generation;
    }
    m_wake.notify_all();
}

void TPlayEngine::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        // After Ended the position is the end of the range, so Resume ends again at once unless a
        // Seek came between.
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
        // The end of the range stays as it was: while playing, a seek beyond it leads straight to
        // Ended. Of several seeks not yet taken, the last one counts.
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
        // Resume does not leave Stopped, so only Play starts the sound again.
        m_state = State::Stopped;
        ++m_generation;
    }
    m_wake.notify_all();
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
    // The state alone is not enough: Pause and Stop change it at once, while the thread may still
    // be writing. Equal generations show that it has taken the command.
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
    // A device already open in the same format is kept, so pause, seek and replay do not open it
    // again.
    if (m_device && rate == m_deviceRate && channels == m_deviceChannels)
        return true;
    // Opening may take long, so it runs without the lock. Rate and channels were copied before,
    // since m_source may change meanwhile.
    lock.unlock();
    QString note;
    if (!m_device && m_factory)
        m_device = m_factory();
    if (!m_device)
        m_device = std::make_unique<TNullPlaybackDevice>();
    bool ok = m_device->Open(rate, channels);
    // Only a real device is replaced; if the null output itself fails, there is nothing left to
    // fall back on.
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
        // Without a device, the next attempt asks the factory again.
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
    qint64 next = 0; // next frame to write
    qint64 runBase = 0; // frame at which the present run started
    std::vector<qint16> buffer;
    auto publish = [this](qint64 frame) {
        m_heardFrame = frame;
        if (m_source && m_source->Rate() > 0)
            m_posMs = frame * 1000 / m_source->Rate();
    };
    while (!m_quit) {
        if (m_applied != m_generation) {
            m_applied = m_generation;
            if (running) {
                // The run ends here: what was heard is where a resume goes on; the rest queued is dropped.
                m_posFrame = qMin(next, runBase + m_device->Heard());
                m_device->Drop();
                running = false;
                publish(m_posFrame);
            }
            if (m_seekFrame >= 0) {
                m_posFrame = m_seekFrame;
                // -1 marks the seek as taken; otherwise a later pause and resume would jump back
                // to it.
                m_seekFrame = -1;
                m_heardFrame = m_posFrame; // the milliseconds were set as asked
            }
            if (m_state == State::Playing && m_source) {
                if (EnsureDevice(lock)) {
                    // The new command may also have brought a source in another format; the next
                    // pass then opens the device for that one.
                    if (m_applied != m_generation)
                        continue; // a command came while the device opened
                    // Positions are runBase plus the device's Heard(), so each run starts with an
                    // emptied device.
                    m_device->Drop();
                    runBase = next = m_posFrame;
                    running = true;
                } else {
                    m_state = State::Stopped;
                }
            }
            m_changed.notify_all();
        }
        if (!running) {
            // The wait has no condition of its own: after any wake, even a spurious one, the loop
            // checks everything anew.
            m_wake.wait(lock);
            continue;
        }
        if (next >= m_endFrame) {
            lock.unlock();
            // What is still queued is heard before the state becomes Ended.
            m_device->Drain();
            lock.lock();
            // A command that came during the drain wins over Ended. The run still counts as under
            // way, so the next pass closes it in the usual way.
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
        // SetSource may replace m_source during the read; this copy keeps the old source alive
        // until then.
        const std::shared_ptr<TPlaySource> source = m_source;
        const int channels = source->Channels();
        // At 8000 frames per second a chunk is 160 frames; the minimum of 64 applies to rates
        // below 3200. Near the end of the range the chunk is cut to what is left.
        const qint64 count = qMin<qint64>(m_endFrame - next, qMax(64, source->Rate() / ChunksPerSecond));
        buffer.resize(size_t(count * channels));
        lock.unlock();
        const qint64 got = source->Read(next, buffer.data(), count);
        bool written = got > 0 && m_device->Write(buffer.data(), got);
        const qint64 heard = written ? m_device->Heard() : 0;
        lock.lock();
        if (got <= 0) {
            // The sound ends early (a damaged block, a shortened file): the range ends where the sound does.
            if (got < 0)
                m_error = source->Error();
            // The next pass finds next at the end and goes through the drain, so the frames
            // already queued are still heard.
            m_endFrame = next;
            continue;
        }
        if (!written) {
            // The error is copied before the device that holds it is destroyed.
            m_error = m_device->LastError;
            m_device.reset();
            running = false;
            m_state = State::Stopped;
            m_changed.notify_all();
            continue;
        }
        next += got;
        // After a new command the old run's position must not overwrite the one that a Seek or
        // Play has just set.
        if (m_applied == m_generation)
            publish(runBase + heard);
    }
    if (m_device)
        m_device->Close();
}
