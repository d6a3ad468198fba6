/*
 * Keeps the header's fields directly in its 44 bytes, reading and writing them little-endian at
 * fixed offsets, so the buffer can be stored as it stands on any platform.
 */
#include "pack/TWavHeader.h"

#include <QtEndian>
#include <cstring>

TWavHeader::TWavHeader(const QString& fileName) : TAbstrHeader(fileName, 44)
{
    // Called from this constructor because a virtual call made in the base constructor would not
    // yet reach this class's InitDefault.
    Init();
}

void TWavHeader::InitDefault()
{
    if (FileName.isEmpty())
        FileName = QStringLiteral("DEFAULT.WAV");
    // Sizes the buffer as well as clearing it, so it must come before the pointer is taken and the
    // fields are written.
    Header.fill('\0', HeaderSize);
    char* h = Header.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 with no data.
    Put32(4, 36);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    Put32(16, 16);
    Put16(20, 1);
    SetFormat(1, 8192, 8);
    std::memcpy(h + 36, "data", 4);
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

quint16 TWavHeader::FormatTag() const { return Get16(20); }
quint16 TWavHeader::Channels() const { return Get16(22); }
quint32 TWavHeader::SamplesPerSec() const { return Get32(24); }
quint32 TWavHeader::BytesPerSec() const { return Get32(28); }
quint16 TWavHeader::BlockAlign() const { return Get16(32); }
quint16 TWavHeader::BitsPerSample() const { return Get16(34); }
quint32 TWavHeader::RiffSize() const { return Get32(4); }
quint32 TWavHeader::DataSize() const { return Get32(40); }

void TWavHeader::Put16(int at, quint16 v) { qToLittleEndian(v, Header.data() + at); }
void TWavHeader::Put32(int at, quint32 v) { qToLittleEndian(v, Header.data() + at); }
quint16 TWavHeader::Get16(int at) const { return qFromLittleEndian<quint16>(Header.constData() + at); }
quint32 TWavHeader::Get32(int at) const { return qFromLittleEndian<quint32>(Header.constData() + at); }
