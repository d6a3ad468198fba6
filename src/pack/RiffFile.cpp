/*
 * Walks and builds RIFF chunks on a QIODevice. The reader finds the outer chunk first, which
 * bounds the search for sub-chunks, and ReadData then fetches their bytes. The writer appends
 * chunks between BeginRiff and Finish, which fills in the size known only at the end.
 */
#include "pack/RiffFile.h"

#include <QtEndian>

namespace {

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
    // Size 100 with data at 44 in a device of 120 bytes leaves 76 available; data starting past
    // the end leaves 0.
    c.Available = quint32(qBound<qint64>(0, deviceSize - dataOffset, size));
    return c;
}

} // namespace

std::optional<RiffChunk> RiffReader::FindRiff(const QByteArray& formType)
{
    QByteArray id;
    quint32 size = 0;
    if (!readHeader(m_device, 0, id, size) || id != "RIFF" || size < 4)
        return std::nullopt;
    char form[4];
    // readHeader left the device just behind the 8-byte header, where the form type stands.
    if (m_device.read(form, 4) != 4 || QByteArray(form, 4) != formType)
        return std::nullopt;
    return makeChunk(id, size, 8, m_device.size());
}

std::optional<RiffChunk> RiffReader::FindChunk(const RiffChunk& riff, const QByteArray& id)
{
    const qint64 end = riff.DataOffset + riff.Available;
    qint64 at = riff.DataOffset + 4; // after the form type
    while (at + 8 <= end) {
        QByteArray cid;
        quint32 size = 0;
        if (!readHeader(m_device, at, cid, size))
            return std::nullopt;
        // The limit is the end of the outer chunk, so a sub-chunk claiming more is cut there.
        if (cid == id)
            return makeChunk(cid, size, at + 8, qMin(end, m_device.size()));
        // Odd data is followed by a pad byte that its size omits: size 5 advances by 14. The
        // 64-bit sum cannot wrap.
        at += 8 + qint64(size) + (size & 1);
    }
    return std::nullopt;
}

bool RiffReader::ReadData(const RiffChunk& chunk, char* out, qint64 count)
{
    if (count < 0 || count > chunk.Available || !m_device.seek(chunk.DataOffset))
        return false;
    return m_device.read(out, count) == count;
}

bool RiffWriter::BeginRiff(const QByteArray& formType)
{
    m_riffStart = m_device.pos();
    char h[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0};
    std::copy(formType.constData(), formType.constData() + 4, h + 8);
    return m_device.write(h, 12) == 12;
}

bool RiffWriter::WriteChunk(const QByteArray& id, const char* data, qint64 size)
{
    if (size < 0 || size > 0xFFFFFFF0ll)
        return false;
    char h[8];
    std::copy(id.constData(), id.constData() + 4, h);
    qToLittleEndian(quint32(size), h + 4);
    if (m_device.write(h, 8) != 8)
        return false;
    if (size > 0 && m_device.write(data, size) != size)
        return false;
    if (size & 1) {
        const char pad = 0;
        if (m_device.write(&pad, 1) != 1)
            return false;
    }
    return true;
}

bool RiffWriter::Finish()
{
    const qint64 end = m_device.pos();
    // The RIFF size leaves out its own id and size field, 8 bytes.
    const qint64 size = end - m_riffStart - 8;
    if (m_riffStart < 0 || size > 0xFFFFFFFFll || !m_device.seek(m_riffStart + 4))
        return false;
    char s[4];
    qToLittleEndian(quint32(size), s);
    const bool ok = m_device.write(s, 4) == 4;
    // Returns to the end even after a failed write, so later output does not land in the header.
    return m_device.seek(end) && ok;
}
