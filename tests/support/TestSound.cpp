/*
 * Writes small WAV files through libsndfile: one function synthesises a tone from a list of
 * pieces, the other stores given sample bytes unchanged. Both return false when the file cannot be
 * opened or fully written.
 */
#include "TestSound.h"

#include <QFile>

#include <sndfile.h>

#include <cmath>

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
    // Counts frames across all pieces, so the tone's phase runs on where one piece meets the next.
    qint64 n = 0;
    for (const SoundPiece& piece : pieces) {
        // Rounded to whole frames: 0.5 s at 11025 Hz is 5512.5, which becomes 5513.
        const qint64 count = qint64(std::llround(piece.seconds * rate));
        for (qint64 i = 0; i < count; ++i, ++n) {
            // A 1 kHz tone; silence is exactly zero.
            const double wave = std::sin(2.0 * M_PI * 1000.0 * double(n) / rate);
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
    // Mono 8-bit samples take one byte each, so the byte count is also the frame count.
    const bool ok = sf_write_raw(sf, bytes.constData(), bytes.size()) == bytes.size();
    return sf_close(sf) == 0 && ok;
}
