/*
 * Codes 8-bit mono sound as MS ADPCM or GSM 6.10 and back, with libsndfile working on a WAV image
 * held in a MemFile. Encode lets writeImage build the image and cuts the coded blocks out of its
 * "data" chunk with RiffReader. Decode goes the other way: it wraps the blocks in an image made
 * with RiffWriter and reads samples until the end or the caller's limit. Samples pass through
 * libsndfile as 16-bit values, converted by AcmCodecs at the edges.
 */
#include "pack/SndfileCodec.h"

#include "pack/AcmCodecs.h"
#include "pack/RiffFile.h"
#include "pack/TVXAcm.h"

#include <QBuffer>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <sndfile.h>
#include <vector>

namespace {

// A file in memory for libsndfile's virtual I/O.
struct MemFile {
    // The bytes are also read and written directly through a QBuffer, which does not move pos;
    // only the callbacks below do.
    QByteArray bytes;
    sf_count_t pos = 0;
};

sf_count_t vLength(void* user)
{
    return static_cast<MemFile*>(user)->bytes.size();
}

sf_count_t vSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes.size() : 0;
    const sf_count_t to = base + offset;
    if (to < 0)
        return -1;
    f->pos = to;
    return to;
}

sf_count_t vRead(void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemFile*>(user);
    // A seek may have put pos past the end, which makes the difference negative; the outer max
    // turns that into a read of 0 bytes.
    const sf_count_t n = std::max<sf_count_t>(0, std::min<sf_count_t>(sf_count_t(f->bytes.size()) - f->pos, count));
    if (n > 0)
        std::memcpy(ptr, f->bytes.constData() + f->pos, size_t(n));
    f->pos += n;
    return n;
}

sf_count_t vWrite(const void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemFile*>(user);
    const sf_count_t end = f->pos + count;
    // The array grows only when a write runs past its end, so libsndfile can seek back and rewrite
    // the WAV header without cutting the data.
    if (end > f->bytes.size())
        f->bytes.resize(qsizetype(end));
    std::memcpy(f->bytes.data() + f->pos, ptr, size_t(count));
    f->pos = end;
    return count;
}

sf_count_t vTell(void* user)
{
    return static_cast<MemFile*>(user)->pos;
}

SF_VIRTUAL_IO virtualIo{vLength, vSeek, vRead, vWrite, vTell};

int sndfileFormat(int tag)
{
    // Every tag other than 2 maps to GSM 6.10, so Available has to check the tag before it comes
    // here.
    return SF_FORMAT_WAV | (tag == 2 ? SF_FORMAT_MS_ADPCM : SF_FORMAT_GSM610);
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    // Returns false so that callers can report and leave in one statement. A null error pointer is
    // allowed; FormatRecord passes one.
    return false;
}

bool writeImage(int tag, const quint8* pcm, qint64 count, MemFile& file, QString* error)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = sndfileFormat(tag);
    SNDFILE* sf = sf_open_virtual(&virtualIo, SFM_WRITE, &info, &file);
    if (!sf)
        return fail(error, QStringLiteral("libsndfile cannot code: %1").arg(QString::fromUtf8(sf_strerror(nullptr))));
    std::vector<short> buf(8192);
    qint64 done = 0;
    bool ok = true;
    while (done < count && ok) {
        const qint64 n = qMin<qint64>(qint64(buf.size()), count - done);
        for (qint64 i = 0; i < n; ++i)
            buf[size_t(i)] = AcmCodecs::To16(pcm[done + i]);
        ok = sf_writef_short(sf, buf.data(), n) == n;
        done += n;
    }
    // sf_close stands first in the condition so that it runs even after a failed write. It also
    // flushes the last partial block and completes the header, so the image is usable only after
    // it.
    if (sf_close(sf) != 0 || !ok)
        return fail(error, QStringLiteral("libsndfile failed while coding"));
    return true;
}

} // namespace

namespace SndfileCodec {

bool Encode(int tag, const quint8* pcm, qint64 count, QByteArray& coded, QString* error)
{
    MemFile file;
    if (!writeImage(tag, pcm, count, file, error))
        return false;
    QBuffer dev(&file.bytes);
    dev.open(QIODevice::ReadOnly);
    RiffReader reader(dev);
    const auto riff = reader.FindRiff("WAVE");
    const auto data = riff ? reader.FindChunk(*riff, "data") : std::nullopt;
    if (!data)
        return fail(error, QStringLiteral("libsndfile wrote no data chunk"));
    coded.resize(data->Available);
    return reader.ReadData(*data, coded.data(), data->Available) || fail(error, QStringLiteral("short data chunk"));
}

bool Decode(int tag, const quint8* coded, qint64 count, qint64 maxSamples, QByteArray& pcm, QString* error)
{
    if (count <= 0)
        return fail(error, QStringLiteral("no coded data"));
    if (count > 0x7FFFFFF0)
        return fail(error, QStringLiteral("coded data too large"));
    // The WAV image that libsndfile reads: our own format record, never the stored one, so that nothing but the
    // coded blocks comes from outside.
    TWaveFormat format;
    TVXAcm::FormatOfCode(format, tag * 100);
    const quint16 blockAlign = format.BlockAlign();
    const quint16 perBlock = format.Get16(18);
    // A partial last block counts as a whole one: with 65-byte blocks of 320 samples, 131 coded
    // bytes give 3 blocks and 960 samples.
    const qint64 blocks = (count + blockAlign - 1) / blockAlign;
    // This estimate refuses oversized input before anything is decoded. It allows one block of
    // slack because of the rounding up; the read loop applies the exact limit.
    if (blocks * perBlock > maxSamples + perBlock)
        return fail(error, QStringLiteral("coded data decode to more samples than allowed"));
    MemFile file;
    QBuffer dev(&file.bytes);
    dev.open(QIODevice::WriteOnly);
    RiffWriter writer(dev);
    const QByteArray fmt = format.ToBytes();
    char fact[4];
    qToLittleEndian(quint32(blocks * perBlock), fact);
    writer.BeginRiff("WAVE");
    writer.WriteChunk("fmt ", fmt.constData(), fmt.size());
    writer.WriteChunk("fact", fact, 4);
    writer.WriteChunk("data", reinterpret_cast<const char*>(coded), count);
    writer.Finish();
    dev.close();

    // For reading, libsndfile wants the format field zero and takes rate and channels from the
    // image. file.pos is still 0, so it starts at the RIFF header.
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&virtualIo, SFM_READ, &info, &file);
    if (!sf)
        return fail(
            error,
            QStringLiteral("libsndfile rejects the coded data: %1").arg(QString::fromUtf8(sf_strerror(nullptr))));
    std::vector<short> buf(8192);
    pcm.clear();
    pcm.reserve(qsizetype(qMin(maxSamples, blocks * perBlock)));
    bool ok = true;
    for (;;) {
        const sf_count_t n = sf_readf_short(sf, buf.data(), sf_count_t(buf.size()));
        // Zero means the end of the data or an error; sf_error after the loop tells them apart.
        if (n <= 0)
            break;
        // Checked before the block is appended, so pcm never grows beyond maxSamples. After a
        // failure it may still hold the samples decoded so far.
        if (pcm.size() + n > maxSamples) {
            ok = fail(error, QStringLiteral("coded data decode to more samples than allowed"));
            break;
        }
        const qsizetype at = pcm.size();
        pcm.resize(at + qsizetype(n));
        auto* out = reinterpret_cast<quint8*>(pcm.data()) + at;
        for (sf_count_t i = 0; i < n; ++i)
            out[i] = AcmCodecs::To8(buf[size_t(i)]);
    }
    // The test of ok keeps the limit message from being replaced by a later libsndfile one.
    if (sf_error(sf) != SF_ERR_NO_ERROR && ok)
        ok = fail(error, QStringLiteral("libsndfile: %1").arg(QString::fromUtf8(sf_strerror(sf))));
    sf_close(sf);
    return ok;
}

bool Available(int tag)
{
    if (tag != 2 && tag != 49)
        return false;
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = sndfileFormat(tag);
    return sf_format_check(&info) != 0;
}

QByteArray FormatRecord(int tag)
{
    MemFile file;
    // One sample at 128, the midpoint of unsigned 8-bit sound, is enough to make libsndfile write
    // a complete header. Any failure gives an empty array.
    const quint8 silence[1] = {128};
    if (!writeImage(tag, silence, 1, file, nullptr))
        return {};
    QBuffer dev(&file.bytes);
    dev.open(QIODevice::ReadOnly);
    RiffReader reader(dev);
    const auto riff = reader.FindRiff("WAVE");
    const auto fmt = riff ? reader.FindChunk(*riff, "fmt ") : std::nullopt;
    if (!fmt)
        return {};
    QByteArray bytes(fmt->Available, '\0');
    reader.ReadData(*fmt, bytes.data(), bytes.size());
    return bytes;
}

} // namespace SndfileCodec
