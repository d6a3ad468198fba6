#pragma once
// A wave format record of 88 bytes: the standard 18-byte record (format tag, channels, samples per second,
// average bytes per second, block alignment, bits per sample, cbSize) followed by room for 70 extra bytes.

#include <QByteArray>
#include <QtEndian>
#include <array>
#include <cstring>

struct TWaveFormat {
    static constexpr int BaseSize = 18;
    static constexpr int MaxSize = 88;

    std::array<quint8, MaxSize> Bytes{};

    quint16 FormatTag() const { return Get16(0); }
    quint16 Channels() const { return Get16(2); }
    quint32 SamplesPerSec() const { return Get32(4); }
    quint32 AvgBytesPerSec() const { return Get32(8); }
    quint16 BlockAlign() const { return Get16(12); }
    quint16 BitsPerSample() const { return Get16(14); }
    quint16 CbSize() const { return Get16(16); }
    // 18 + cbSize, limited to the 88 bytes of the record.
    int Size() const { return qMin<int>(BaseSize + CbSize(), MaxSize); }

    void SetFormatTag(quint16 v) { Put16(0, v); }
    void SetChannels(quint16 v) { Put16(2, v); }
    void SetSamplesPerSec(quint32 v) { Put32(4, v); }
    void SetAvgBytesPerSec(quint32 v) { Put32(8, v); }
    void SetBlockAlign(quint16 v) { Put16(12, v); }
    void SetBitsPerSample(quint16 v) { Put16(14, v); }
    void SetCbSize(quint16 v) { Put16(16, v); }

    quint16 Get16(int at) const { return qFromLittleEndian<quint16>(Bytes.data() + at); }
    quint32 Get32(int at) const { return qFromLittleEndian<quint32>(Bytes.data() + at); }
    void Put16(int at, quint16 v) { qToLittleEndian(v, Bytes.data() + at); }
    void Put32(int at, quint32 v) { qToLittleEndian(v, Bytes.data() + at); }

    QByteArray ToBytes() const { return QByteArray(reinterpret_cast<const char*>(Bytes.data()), Size()); }
    bool operator==(const TWaveFormat& o) const
    {
        return Size() == o.Size() && std::memcmp(Bytes.data(), o.Bytes.data(), size_t(Size())) == 0;
    }
};
