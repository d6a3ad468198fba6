/*
 * Opens a sound file through libsndfile, keeps its rate, channels and length, and then serves
 * frames as 16-bit values, with failures left as text for Error().
 */
#include "player/TSndfileSource.h"

#include "platform/audio/TWavFileDevice.h"

#include <sndfile.h>

TSndfileSource::~TSndfileSource()
{
    if (m_file)
        sf_close(m_file);
}

bool TSndfileSource::Open(const QString& file)
{
    SF_INFO info{};
    m_file = OpenSoundFile(file, &info, &m_error);
    if (!m_file) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot open \"%1\"").arg(file);
        return false;
    }
    if (info.samplerate <= 0 || info.channels <= 0 || info.channels > 8) {
        m_error = QStringLiteral("\"%1\" has %2 channels at %3 samples per second")
                      .arg(file)
                      .arg(info.channels)
                      .arg(info.samplerate);
        return false;
    }
    m_rate = info.samplerate;
    m_channels = info.channels;
    m_frames = info.frames;
    m_at = 0;
    return true;
}

qint64 TSndfileSource::Read(qint64 at, qint16* out, qint64 count)
{
    if (!m_file)
        return -1;
    if (at >= m_frames || count <= 0)
        return 0;
    // Reading on in order needs no seek: after 4410 frames from 0, m_at is 4410 and a read at 4410
    // goes straight on.
    if (at != m_at && sf_seek(m_file, at, SEEK_SET) < 0) {
        m_error = QString::fromUtf8(sf_strerror(m_file));
        return -1;
    }
    // The count is cut to the frames left: 1000 asked at frame 9600 of 10000 reads 400.
    const sf_count_t n = sf_readf_short(m_file, out, qMin(count, m_frames - at));
    if (n < 0) {
        m_error = QString::fromUtf8(sf_strerror(m_file));
        return -1;
    }
    m_at = at + n;
    return n;
}
