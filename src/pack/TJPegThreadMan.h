#pragma once
// The block codec: one block of 8-bit samples to a self-describing container and back.
//   "SPk0": the samples as grey pictures, each stored as a JPEG stream (the system's own lossy method);
//   "SPk1": the samples unchanged;
//   "SPk2": the samples coded by one of the sound codecs (MS ADPCM, GSM 6.10, MPEG Layer-3).
// A codec object codes or decodes one block at a time; its output belongs to it. Kept for the blocks of one
// recording it keeps the sound codec set up between them (each block still stands alone).

#include "pack/TArray1D.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

namespace AcmCodecs {
class Session;
}

class TJPegThreadMan {
public:
    // Quality codes beyond the JPEG qualities 0..100.
    static constexpr int QualityRaw = 101;
    static constexpr int QualityAcm = 102;
    // The largest block a container may declare.
    static constexpr qint32 MaxBlockBytes = 16 * 1024 * 1024;

    // bitsPerPixel 24 or 8; both store the same pictures here (the decoder reads the first colour byte).
    explicit TJPegThreadMan(int bitsPerPixel = 24);

    int BitsPerPixel = 24;
    qint32 ImageWidth = 32;
    qint32 ImageHeight = 0;
    qint32 SourceBytes = 0;

    // Codes the block: quality 101 "SPk1", 102 "SPk2" with the format code acmCode, 0..100 "SPk0". A block whose
    // coding fails is stored as "SPk1" (CodingFailed and LastError tell why), so every container decodes.
    const quint8* Encode(const TArray1D& source, int quality, int acmCode);
    const quint8* Encode(const quint8* samples, qint32 count, int quality, int acmCode);
    const quint8* Output() const { return reinterpret_cast<const quint8*>(output_.constData()); }
    qint64 OutputSize() const { return output_.size(); }
    bool CodingFailed() const { return codingFailed_; }

    // Decodes one container; false (LastError) when it is damaged or hostile. The decoded bytes are exactly as
    // many as the container declares.
    bool Decode(const TArray1D& source);
    bool Decode(const quint8* container, qint64 size);
    const quint8* Decoded() const { return reinterpret_cast<const quint8*>(decoded_.constData()); }
    qint64 DecodedSize() const { return decoded_.size(); }

    QString LastError;

    // The pictures a block of `total` bytes is cut into, in order; their pixel counts add up to total.
    static std::vector<QSize> CutPictures(qint64 total, qint32 width, qint32 height);

private:
    bool EncodeImages(const quint8* samples, qint32 count, int quality);
    bool EncodeAcm(const quint8* samples, qint32 count, int acmCode);
    void EncodeRaw(const quint8* samples, qint32 count);
    bool DecodeImages(const quint8* c, qint64 size, qint32 n);
    bool DecodeAcm(const quint8* c, qint64 size, qint32 n);

    AcmCodecs::Session& CodecSession();

    // The sound codec state kept between blocks; a copy of the codec object starts without it.
    struct SessionSlot {
        SessionSlot();
        SessionSlot(const SessionSlot&);
        SessionSlot& operator=(const SessionSlot&);
        ~SessionSlot();
        std::unique_ptr<AcmCodecs::Session> session;
    };

    QByteArray output_;
    QByteArray decoded_;
    SessionSlot session_;
    bool codingFailed_ = false;
};
