#include "TestSound.h"

#include <QFile>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

bool WriteTestSound(const QString& file, const std::vector<SoundPiece>& pieces, int rate, int channels, int subtype)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | (subtype ? subtype : SF_FORMAT_PCM_U8);
    const QByteArray path = QFile::encodeName(file);
    SNDFILE* sf = sf_open(path.constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    std::vector<float> frames;
    qint64 n = 0;
    for (const SoundPiece& piece : pieces) {
        const qint64 count = qint64(std::llround(piece.seconds * rate));
        for (qint64 i = 0; i < count; ++i, ++n) {
            // Silence is exactly zero.
            const double wave = std::sin(2.0 * M_PI * piece.hz * double(n) / rate);
            frames.push_back(float(piece.left * wave));
            if (channels > 1)
                frames.push_back(float(piece.right * wave));
        }
    }
    const sf_count_t written = sf_writef_float(sf, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(sf);
    return written == sf_count_t(frames.size() / size_t(channels));
}

bool WriteSoundBytes(const QString& file, const QByteArray& bytes, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* sf = sf_open(QFile::encodeName(file).constData(), SFM_WRITE, &info);
    if (!sf)
        return false;
    const bool ok = sf_write_raw(sf, bytes.constData(), bytes.size()) == bytes.size();
    return sf_close(sf) == 0 && ok;
}

TTone ToneOf8Bit(const QByteArray& samples)
{
    qsizetype first = -1, last = -1;
    int peak = 0, cycles = 0;
    bool high = false;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const int v = int(quint8(samples[i])) - 128, m = std::abs(v);
        peak = std::max(peak, m);
        if (m > 20) {
            if (first < 0)
                first = i;
            last = i;
        }
        if (v > 10 && !high) {
            high = true;
            ++cycles;
        } else if (v < -10) {
            high = false;
        }
    }
    TTone t;
    t.seconds = first < 0 ? 0 : double(last - first + 1) / 8000.0;
    t.amplitude = peak / 127.0;
    t.hz = t.seconds > 0 ? cycles / t.seconds : 0;
    return t;
}
