#pragma once
// The canonical 44-byte header of a PCM WAV file.

#include "pack/TAbstrHeader.h"

#include <QtGlobal>

class TWavHeader : public TAbstrHeader {
public:
    explicit TWavHeader(const QString& fileName);

    // "DEFAULT.WAV" when no file name is set; PCM, mono, 8192 samples per second, 8 bits, no data.
    void InitDefault() override;
    // Channels, rate and bits; bytes per second and block alignment follow from them.
    void SetFormat(int channels, int samplesPerSec, int bitsPerSample);
    // Data size and RIFF size (data size + 36).
    void SetSizes(quint32 dataSize);

    quint16 FormatTag() const;
    quint16 Channels() const;
    quint32 SamplesPerSec() const;
    quint32 BytesPerSec() const;
    quint16 BlockAlign() const;
    quint16 BitsPerSample() const;
    quint32 RiffSize() const;
    quint32 DataSize() const;

private:
    void Put16(int at, quint16 v);
    void Put32(int at, quint32 v);
    quint16 Get16(int at) const;
    quint32 Get32(int at) const;
};
