/*
 * Plays frames through a blocking ALSA stream on the caller's thread. Write counts the frames it
 * hands over, and Heard subtracts those still queued to give the playing position. Open must
 * succeed first; Drop and Drain leave the stream ready for more writes.
 */
#include "platform/audio/TAlsaPlaybackDevice.h"

#include <alsa/asoundlib.h>

TAlsaPlaybackDevice::TAlsaPlaybackDevice(const QString& pcmName)
    : pcmName_(pcmName)
{
}

TAlsaPlaybackDevice::~TAlsaPlaybackDevice()
{
    TAlsaPlaybackDevice::Close(); // this class's own: a derived part is gone by now
}

bool TAlsaPlaybackDevice::Open(int rate, int channels)
{
    Close();
    int err = snd_pcm_open(&pcm_, pcmName_.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, 0);
    if (err >= 0)
        err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                                 unsigned(rate), 1 /* resample when the card cannot take the rate */, LatencyUs);
    if (err < 0) {
        LastError = QStringLiteral("cannot open the sound output \"%1\": %2")
                        .arg(pcmName_, QString::fromLocal8Bit(snd_strerror(err)));
        // Frees a handle that was opened but could not be configured, so a failed Open leaves the
        // device closed.
        Close();
        return false;
    }
    channels_ = channels;
    written_ = 0;
    return true;
}

// Repeats because ALSA may take fewer frames than offered.
bool TAlsaPlaybackDevice::Write(const qint16* frames, qint64 count)
{
    while (pcm_ && count > 0) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_, frames, snd_pcm_uframes_t(count));
        // A successful recovery returns 0, so nothing is counted and the same frames are offered
        // again.
        if (n < 0)
            n = snd_pcm_recover(pcm_, int(n), 1); // an underrun or a suspend: go on after the gap
        if (n < 0) {
            LastError =
                QStringLiteral("sound output \"%1\": %2").arg(pcmName_, QString::fromLocal8Bit(snd_strerror(int(n))));
            return false;
        }
        // The pointer moves by samples, the count by frames: 100 stereo frames are 200 samples.
        frames += n * channels_;
        count -= n;
        written_ += n;
    }
    return pcm_ != nullptr;
}

qint64 TAlsaPlaybackDevice::Heard()
{
    if (!pcm_)
        return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0)
        delay = 0;
    // With 5000 frames written and 4400 queued, 600 have been heard.
    return qMax<qint64>(0, written_ - delay);
}

void TAlsaPlaybackDevice::Drop()
{
    if (pcm_) {
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }
    // The discarded frames will not be heard, so the position starts again from zero.
    written_ = 0;
}

// Waits until the queue has played; written_ is kept, so Heard can reach the full count.
void TAlsaPlaybackDevice::Drain()
{
    if (pcm_) {
        snd_pcm_drain(pcm_);
        snd_pcm_prepare(pcm_);
    }
}

void TAlsaPlaybackDevice::Close()
{
    if (pcm_)
        snd_pcm_close(pcm_);
    pcm_ = nullptr;
}
