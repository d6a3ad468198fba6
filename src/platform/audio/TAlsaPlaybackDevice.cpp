#include "platform/audio/TAlsaPlaybackDevice.h"

#include <alsa/asoundlib.h>

TAlsaPlaybackDevice::TAlsaPlaybackDevice(const QString& pcmName)
    : m_pcmName(pcmName)
{
}

TAlsaPlaybackDevice::~TAlsaPlaybackDevice()
{
    TAlsaPlaybackDevice::Close(); // this class's own: a derived part is gone by now
}

bool TAlsaPlaybackDevice::Open(int rate, int channels)
{
    Close();
    int err = snd_pcm_open(&m_pcm, m_pcmName.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0)
        err = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                                 unsigned(rate), 1 /* resample when the card cannot take the rate */, LatencyUs);
    if (err < 0) {
        LastError = QStringLiteral("cannot open the sound output \"%1\": %2")
                        .arg(m_pcmName, QString::fromLocal8Bit(snd_strerror(err)));
        Close();
        return false;
    }
    m_channels = channels;
    m_written = 0;
    return true;
}

bool TAlsaPlaybackDevice::Write(const qint16* frames, qint64 count)
{
    while (m_pcm && count > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, frames, snd_pcm_uframes_t(count));
        if (n < 0)
            n = snd_pcm_recover(m_pcm, int(n), 1); // an underrun or a suspend: go on after the gap
        if (n < 0) {
            LastError =
                QStringLiteral("sound output \"%1\": %2").arg(m_pcmName, QString::fromLocal8Bit(snd_strerror(int(n))));
            return false;
        }
        frames += n * m_channels;
        count -= n;
        m_written += n;
    }
    return m_pcm != nullptr;
}

qint64 TAlsaPlaybackDevice::Heard()
{
    if (!m_pcm)
        return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) < 0 || delay < 0)
        delay = 0;
    return qMax<qint64>(0, m_written - delay);
}

void TAlsaPlaybackDevice::Drop()
{
    if (m_pcm) {
        snd_pcm_drop(m_pcm);
        snd_pcm_prepare(m_pcm);
    }
    m_written = 0;
}

void TAlsaPlaybackDevice::Drain()
{
    if (m_pcm) {
        snd_pcm_drain(m_pcm);
        snd_pcm_prepare(m_pcm);
    }
}

void TAlsaPlaybackDevice::Close()
{
    if (m_pcm)
        snd_pcm_close(m_pcm);
    m_pcm = nullptr;
}
