#pragma once
// The 24-byte header in front of every packed block (little-endian, no gaps):
//   0 magic "S7w0" | 4 TotalBytes int32 | 8 HeaderLen (24) | 9 PackedSize int32 | 13 SampleRate int32 |
//   17 AmpDivisor | 18 LastBlock | 19 Kind (0 image-coded, 1 raw or sound codec) | 20 reserved int32 (0)

#include <QtEndian>
#include <array>
#include <cstring>

struct S7wBlockHeader {
    static constexpr int Size = 24;
    std::array<quint8, Size> Bytes{};

    S7wBlockHeader() { Clear(); }
    void Clear()
    {
        Bytes.fill(0);
        std::memcpy(Bytes.data(), "S7w0", 4);
        Bytes[8] = Size;
    }
    bool HasMagic() const { return std::memcmp(Bytes.data(), "S7w0", 4) == 0; }

    qint32 TotalBytes() const { return qFromLittleEndian<qint32>(Bytes.data() + 4); }
    quint8 HeaderLen() const { return Bytes[8]; }
    qint32 PackedSize() const { return qFromLittleEndian<qint32>(Bytes.data() + 9); }
    qint32 SampleRate() const { return qFromLittleEndian<qint32>(Bytes.data() + 13); }
    quint8 AmpDivisor() const { return Bytes[17]; }
    bool LastBlock() const { return Bytes[18] != 0; }
    quint8 Kind() const { return Bytes[19]; }

    void SetTotalBytes(qint32 v) { qToLittleEndian(v, Bytes.data() + 4); }
    void SetPackedSize(qint32 v) { qToLittleEndian(v, Bytes.data() + 9); }
    void SetSampleRate(qint32 v) { qToLittleEndian(v, Bytes.data() + 13); }
    void SetAmpDivisor(quint8 v) { Bytes[17] = v; }
    void SetLastBlock(bool v) { Bytes[18] = v ? 1 : 0; }
    void SetKind(quint8 v) { Bytes[19] = v; }
    // Clears bytes 19 to 23 (Kind and the reserved field).
    void ClearTail() { std::memset(Bytes.data() + 19, 0, 5); }
};
