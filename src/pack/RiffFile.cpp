/*
 * Reads and writes RIFF chunks on a seekable QIODevice. FindRiff gives the outer chunk, FindChunk
 * walks the chunks inside it, and the RiffChunk found there tells ReadData where its bytes lie.
 * Writing goes in stream order: BeginRiff leaves the size field zero, WriteChunk appends chunks,
 * and Finish goes back to fill in the size.
 */
#include "pack/RiffFile.h"

#include <QtEndian>

namespace {

// On success the device stands just past the 8 header bytes; FindRiff relies on that to read the
// form type next.
bool readHeader(QIODevice& d, qint64 at, QByteArray& id, quint32& size)
{
    if (!d.seek(at))
        return false;
    char h[8];
    if (d.read(h, 8) != 8)
        return false;
    id = QByteArray(h, 4);
    size = qFromLittleEndian<quint32>(h + 4);
    return true;
}

RiffChunk makeChunk(const QByteArray& id, quint32 size, qint64 dataOffset, qint64 deviceSize)
{
    RiffChunk c;
    c.Id = id;
    c.Size = size;
    c.DataOffset = dataOffset;
    // A file cut short declares more than it holds: size 1000 with data at offset 44 of a 500-byte
    // device gives Available 456.
    c.Available = quint32(qBound<qint64>(0, deviceSize - dataOffset, size));
    return c;
}

} // namespace

std::optional<RiffChunk> RiffReader::FindRiff(const QByteArray& formType)
{
    QByteArray id;
    quint32 size = 0;
    if (!readHeader(device_, 0, id, size) || id != "RIFF" || size < 4)
        return std::nullopt;
    char form[4];
    if (device_.read(form, 4) != 4 || QByteArray(form, 4) != formType)
        return std::nullopt;
    return makeChunk(id, size, 8, device_.size());
}

std::optional<RiffChunk> RiffReader::FindChunk(const RiffChunk& riff, const QByteArray& id)
{
    const qint64 end = riff.DataOffset + riff.Available;
    qint64 at = riff.DataOffset + 4; // after the form type
    while (at + 8 <= end) {
        QByteArray cid;
        quint32 size = 0;
        if (!readHeader(device_, at, cid, size))
            return std::nullopt;
        if (cid == id)
            return makeChunk(cid, size, at + 8, qMin(end, device_.size()));
        // Chunks start on even offsets, so an odd size skips a pad byte as well: size 5 advances
        // by 8 + 5 + 1 = 14.
        at += 8 + qint64(size) + (size & 1);
    }
    return std::nullopt;
}

bool RiffReader::ReadData(const RiffChunk& chunk, char* out, qint64 count)
{
    if (count < 0 || count > chunk.Available || !device_.seek(chunk.DataOffset))
        return false;
    return device_.read(out, count) == count;
}

bool RiffWriter::BeginRiff(const QByteArray& formType)
{
    riffStart_ = device_.pos();
    char h[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    std::copy(formType.constData(), formType.constData() + 4, h + 8);
    return device_.write(h, 12) == 12;
}

bool RiffWriter::WriteChunk(const QByteArray& id, const char* data, qint64 size)
{
    if (size < 0 || size > 0xFFFFFFF0ll)
        return false;
    char h[8];
    std::copy(id.constData(), id.constData() + 4, h);
    qToLittleEndian(quint32(size), h + 4);
    if (device_.write(h, 8) != 8)
        return false;
    if (size > 0 && device_.write(data, size) != size)
        return false;
    // The pad byte is not counted in the size field already written.
    if (size & 1) {
        const char pad = 0;
        if (device_.write(&pad, 1) != 1)
            return false;
    }
    return true;
}

bool RiffWriter::Finish()
{
    const qint64 end = device_.pos();
    // The RIFF size leaves out the 8 bytes of its own header. It is counted from riffStart_, which
    // stays -1 without BeginRiff and makes Finish fail.
    const qint64 size = end - riffStart_ - 8;
    if (riffStart_ < 0 || size > 0xFFFFFFFFll || !device_.seek(riffStart_ + 4))
        return false;
    char s[4];
    qToLittleEndian(quint32(size), s);
    const bool ok = device_.write(s, 4) == 4;
    return device_.seek(end) && ok;
}
