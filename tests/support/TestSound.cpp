/*
 * Builds WAV files from a list of tone and silence pieces, and measures the tone in 8-bit samples.
 * Two writers go through libsndfile; the sparse one lays out the header and samples by hand,
 * because it has to seek past silence to leave holes. Both tone writers count frames across
 * pieces, so the sine's phase follows the position in the file and does not restart at each piece.
 */
#include "TestSound.h"

#include <QFile>
#include <QtEndian>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

bool WriteTestSound(const QString& file, const std::vector<SoundPiece>& pieces, int rate, int channels, int subtype)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    // A subtype of 0, the default, means 8-bit unsigned.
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
    // The vector holds interleaved samples, while libsndfile counts frames: one second of stereo
    // at 8000 Hz is 16000 floats but 8000 frames.
    const sf_count_t written = sf_writef_float(sf, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(sf);
    return written == sf_count_t(frames.size() / size_t(channels));
}

bool WriteSparseSound(const QString& file, const std::vector<SoundPiece>& pieces, bool sparse, int rate)
{
    constexpr qint64 FrameBytes = 4;
    qint64 frames = 0;
    for (const SoundPiece& piece : pieces)
        frames += qint64(std::llround(piece.seconds * rate));
    const qint64 dataBytes = frames * FrameBytes;
    // The RIFF size field is 32 bits and holds 36 plus the data size. At 8000 Hz, 32000 bytes a
    // second, this allows about 37 hours.
    if (dataBytes > 0xFFFFFFFFLL - 36)
        return false;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The canonical 44-byte header of PCM sound.
    QByteArray header(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, header.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, header.data() + at); };
    memcpy(header.data(), "RIFF", 4);
    put32(4, quint32(36 + dataBytes));
    memcpy(header.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 2);
    put32(24, quint32(rate));
    put32(28, quint32(rate * FrameBytes));
    put16(32, quint16(FrameBytes));
    put16(34, 16);
    memcpy(header.data() + 36, "data", 4);
    put32(40, quint32(dataBytes));
    bool ok = f.write(header) == header.size();
    qint64 n = 0;
    std::vector<char> bytes;
    for (const SoundPiece& piece : pieces) {
        const qint64 count = qint64(std::llround(piece.seconds * rate));
        if (piece.left == 0 && piece.right == 0 && sparse) {
            // Only the position moves on; the next written piece seeks past the gap, which reads
            // as zeros.
            n += count;
            continue;
        }
        bytes.assign(size_t(count * FrameBytes), 0);
        for (qint64 i = 0; i < count; ++i) {
            const double wave = std::sin(2.0 * M_PI * piece.hz * double(n + i) / rate);
            qToLittleEndian(qint16(std::lrint(piece.left * wave * 32767.0)), bytes.data() + i * FrameBytes);
            qToLittleEndian(qint16(std::lrint(piece.right * wave * 32767.0)), bytes.data() + i * FrameBytes + 2);
        }
        ok = ok && f.seek(44 + n * FrameBytes) && f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        n += count;
    }
    // Gives the file its full length when it ends in a skipped piece, which no later write would
    // extend.
    ok = ok && f.resize(44 + dataBytes);
    f.close();
    return ok;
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
    // The file is closed first, even after a short write, and a failed close also counts as
    // failure.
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
        // The gap between the two thresholds keeps small wobbles around the middle from counting
        // as cycles: after one rise above 10, the signal must fall below -10 before another
        // counts.
        if (v > 10 && !high) {
            high = true;
            ++cycles;
        } else if (v < -10) {
            high = false;
        }
    }
    TTone t;
    // Both end samples count, hence the 1. Loud samples from 100 to 899 give 800 / 8000 = 0.1 s,
    // and 100 rises in that time give 1000 Hz. With no loud sample, length and pitch are 0.
    t.seconds = first < 0 ? 0 : double(last - first + 1) / 8000.0;
    t.amplitude = peak / 127.0;
    t.hz = t.seconds > 0 ? cycles / t.seconds : 0;
    return t;
}
