#include "platform/audio/TNullPlaybackDevice.h"

TNullPlaybackDevice::TNullPlaybackDevice(TPlaybackClock* clock)
    : m_clock(clock ? clock : &TPlaybackClock::Wall())
{
}

bool TNullPlaybackDevice::Open(int rate, int channels)
{
    if (rate <= 0 || channels <= 0) {
        LastError = QStringLiteral("cannot play %1 channels at %2 samples per second").arg(channels).arg(rate);
        return false;
    }
    m_rate = rate;
    m_channels = channels;
    Drop();
    return true;
}

qint64 TNullPlaybackDevice::PlayedAtUs(qint64 frames) const
{
    // Rounded up, so that Heard() at that moment counts frame n in.
    return m_startUs + ((frames - m_runStart) * 1000000 + m_rate - 1) / m_rate;
}

qint64 TNullPlaybackDevice::Heard()
{
    if (m_rate <= 0)
        return 0;
    const qint64 played = m_runStart + (m_clock->NowUs() - m_startUs) * m_rate / 1000000;
    return qMin(played, m_written);
}

bool TNullPlaybackDevice::Write(const qint16* frames, qint64 count)
{
    if (m_rate <= 0) {
        LastError = QStringLiteral("the output is not open");
        return false;
    }
    if (count <= 0)
        return true;
    // A queue that ran dry starts a new run: the card would have played silence in the gap.
    const qint64 heard = Heard();
    if (heard >= m_written) {
        m_runStart = m_written;
        m_startUs = m_clock->NowUs();
    }
    if (Tap)
        Tap(frames, count, m_channels);
    m_written += count;
    // Room for the next write: wait until no more than the queue's length is left to play.
    const qint64 queue = qint64(m_rate) * QueueMs / 1000;
    if (m_written - queue > m_runStart)
        m_clock->SleepUntilUs(PlayedAtUs(m_written - queue));
    return true;
}

void TNullPlaybackDevice::Drop()
{
    m_written = 0;
    m_runStart = 0;
    m_startUs = m_clock->NowUs();
}

void TNullPlaybackDevice::Drain()
{
    if (m_rate > 0 && m_written > m_runStart)
        m_clock->SleepUntilUs(PlayedAtUs(m_written));
}

void TNullPlaybackDevice::Close()
{
    m_rate = 0;
    m_written = 0;
}
