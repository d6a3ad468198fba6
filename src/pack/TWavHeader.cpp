#include "pack/TWavHeader.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {
// A RIFF chunk or form tag: four bytes, no terminating zero in the file.
void putTag(char* at, const char (&tag)[5])
{
    std::copy_n(tag, 4, at);
}
} // namespace

TWavHeader::TWavHeader(const QString& fileName)
    : TAbstrHeader(fileName, 44)
{
    Init();
}

void TWavHeader::InitDefault()
{
    if (FileName.isEmpty())
        FileName = QStringLiteral("DEFAULT.WAV");
    Header.fill('\0', HeaderSize);
    char* h = Header.data();
    putTag(h, "RIFF");
    Put32(4, 36);
    putTag(h + 8, "WAVE");
    putTag(h + 12, "fmt ");
    Put32(16, 16);
    Put16(20, 1);
    SetFormat(1, 8192, 8);
    putTag(h + 36, "data");
    Put32(40, 0);
}

void TWavHeader::SetFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    Put16(22, quint16(channels));
    Put32(24, quint32(samplesPerSec));
    Put16(34, quint16(bitsPerSample));
    // Two channels at 44100 with 16 bits give 2 * 44100 * 2 = 176400.
    Put32(28, quint32(qint64(channels) * samplesPerSec * (bitsPerSample / 8)));
    Put16(32, quint16((bitsPerSample / 8) * channels));
}

void TWavHeader::SetSizes(quint32 dataSize)
{
    Put32(40, dataSize);
    Put32(4, dataSize + 36);
}

quint16 TWavHeader::FormatTag() const
{
    return Get16(20);
}
quint16 TWavHeader::Channels() const
{
    return Get16(22);
}
quint32 TWavHeader::SamplesPerSec() const
{
    return Get32(24);
}
quint32 TWavHeader::BytesPerSec() const
{
    return Get32(28);
}
quint16 TWavHeader::BlockAlign() const
{
    return Get16(32);
}
quint16 TWavHeader::BitsPerSample() const
{
    return Get16(34);
}
quint32 TWavHeader::RiffSize() const
{
    return Get32(4);
}
quint32 TWavHeader::DataSize() const
{
    return Get32(40);
}

void TWavHeader::Put16(int at, quint16 v)
{
    qToLittleEndian(v, Header.data() + at);
}
void TWavHeader::Put32(int at, quint32 v)
{
    qToLittleEndian(v, Header.data() + at);
}
quint16 TWavHeader::Get16(int at) const
{
    return qFromLittleEndian<quint16>(Header.constData() + at);
}
quint32 TWavHeader::Get32(int at) const
{
    return qFromLittleEndian<quint32>(Header.constData() + at);
}
