#include "pack/TWavPack.h"

#include "pack/TVXAcm.h"
#include "kernel/RingFile.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

TWavPack::TWavPack(QObject* parent)
    : TWavUnPack(parent)
{
}

// The method number is the row index, so the rows must keep their order. The JPEG quality matters
// for method 1 alone, where 150 becomes 100. Outside 0..5 the outputs are left untouched.
bool TWavPack::MethodSettings(int method, int jpegQuality, qint32* quality, quint8* kind, qint32* acmCode)
{
    static const struct {
        qint32 quality;
        quint8 kind;
        qint32 acm;
    } table[] = {
        {TJPegThreadMan::QualityRaw, 1, 0},
        {-1, 0, 0}, // the JPEG quality of the channel
        {TJPegThreadMan::QualityAcm, 1, TVXAcm::CodeAdpcm},
        {TJPegThreadMan::QualityAcm, 1, TVXAcm::CodeGsm},
        {TJPegThreadMan::QualityAcm, 1, TVXAcm::CodeMp3Low},
        {TJPegThreadMan::QualityAcm, 1, TVXAcm::CodeMp3High},
    };
    if (method < 0 || method > 5)
        return false;
    *quality = method == 1 ? qBound(0, jpegQuality, 100) : table[method].quality;
    *kind = table[method].kind;
    *acmCode = table[method].acm;
    return true;
}

bool TWavPack::Start(const QString& sourcePath, int sampleWidth, qint64 sourcePos, qint64 size, qint64 sourceRingSize,
                     const QString& targetPath, qint64 targetPos, int quality, int imageWidth, int ampDivisor,
                     qint64 targetRingSize, int method)
{
    LastError.clear();
    const qint64 width = sampleWidth == 0 ? 1 : sampleWidth == 1 ? 2 : sampleWidth == 2 ? 4 : 0;
    qint32 q = 0;
    quint8 kind = 0;
    qint32 acm = 0;
    if (!MethodSettings(method, quality, &q, &kind, &acm)) {
        LastError = QStringLiteral("unknown pack method %1").arg(method);
        return false;
    }
    if (size < 1 || width == 0 || size * width > std::numeric_limits<qint32>::max() || BlockSize < 1) {
        LastError = QStringLiteral("recording of %1 samples cannot be packed").arg(size);
        return false;
    }
    if (ampDivisor < 1 || ampDivisor > 255) {
        LastError = QStringLiteral("amplitude divisor %1 outside 1..255").arg(ampDivisor);
        return false;
    }
    if (method == 1 && imageWidth < 1) {
        LastError = QStringLiteral("image width %1 below 1").arg(imageWidth);
        return false;
    }
    src_CBSize = sourceRingSize;
    smp_CBSize = targetRingSize;
    const qint64 bytes = size * width;
    BlockCount = ::BlockCount(bytes, BlockSize);
    LastBlockBytes = bytes - (BlockCount - 1) * BlockSize;
    BlocksRead = 0;
    QDir().mkpath(QFileInfo(targetPath).absolutePath());
    SourcePath = sourcePath;
    SourcePos = sourcePos;
    TargetPath = targetPath;
    TargetPos = targetPos;
    RecordSize = size;
    if (smp_Freq == 0)
        smp_Freq = src_Freq;
    RecordBytes = 0;
    SampleWidth = sampleWidth;
    Header.Clear();
    Header.SetTotalBytes(qint32(bytes));
    Header.ClearTail();
    Quality = q;
    Header.SetKind(kind);
    AcmCode = acm;
    ImageWidth = imageWidth;
    AmpDivisor = ampDivisor;
    block_.reset();
    return true;
}

// Picks the nearest source byte for each output byte, without interpolation. From 8192 to 8000
// samples per second, 8192 bytes become 8000 and output 100 takes source 102 (102.4 rounded).
std::unique_ptr<TArray1D> TWavPack::Resample(const TArray1D& block, double ratio)
{
    const qint64 count = block.Count();
    const qint64 newCount = RoundHalfEven((long double)count * ratio);
    if (newCount < 0 || newCount > std::numeric_limits<qint32>::max() || count == 0)
        return std::make_unique<TArray1D>(0, -1, TArray1D::ElByte);
    auto out = std::make_unique<TArray1D>(0, qint32(newCount) - 1, TArray1D::ElByte);
    const quint8* from = block.Data();
    quint8* to = out->Data();
    for (qint64 i = 0; i < newCount; ++i) {
        // Rounding can point one past the end: doubling 4 bytes, output 7 gives 3.5, which rounds
        // to 4 and is held at 3.
        const qint64 j = qMin(RoundHalfEven((long double)i / ratio), count - 1);
        to[i] = from[qMax<qint64>(0, j)];
    }
    return out;
}

bool TWavPack::LoadNextBlock()
{
    ++BlocksRead;
    block_.reset();
    const qint64 length = IsLastBlock() ? LastBlockBytes : BlockSize;
    auto block = std::make_unique<TArray1D>(0, qint32(length) - 1, TArray1D::ElByte);
    const qint64 next = RingRead(SourcePath, block->Data(), src_CBSize, src_CBRec, length, SourcePos);
    if (next < 0) {
        LastError =
            QStringLiteral("cannot read %1 bytes at position %2 of \"%3\"").arg(length).arg(SourcePos).arg(SourcePath);
        return false;
    }
    SourcePos = next;
    BytesRead = length;
    if (src_Freq != smp_Freq && src_Freq > 0 && smp_Freq > 0)
        block = Resample(*block, double(smp_Freq) / double(src_Freq));
    if (AmpDivisor != 1) {
        quint8* d = block->Data();
        for (qint32 i = 0; i < block->Count(); ++i)
            d[i] = quint8(d[i] / AmpDivisor);
    }
    block_ = std::move(block);
    return true;
}

void TWavPack::PackBlock()
{
    out_ = nullptr;
    outSize_ = 0;
    LastCodingError.clear();
    if (!block_)
        return;
    // One codec for every block this packer codes (the pack thread keeps one packer): its sound encoder is set up
    // once, not per block.
    if (!codec_)
        codec_ = std::make_unique<TJPegThreadMan>(24);
    codec_->ImageWidth = ImageWidth;
    codec_->ImageHeight = ImageWidth > 0 ? block_->Count() / ImageWidth : 0;
    codec_->Encode(*block_, Quality, AcmCode);
    if (codec_->CodingFailed()) {
        LastCodingError = codec_->LastError;
        Header.SetKind(1); // the block went in raw
    } else {
        Header.SetKind(Quality == TJPegThreadMan::QualityRaw || Quality == TJPegThreadMan::QualityAcm ? 1 : 0);
    }
    out_ = codec_->Output();
    outSize_ = codec_->OutputSize();
    BlockOk = true;
}

bool TWavPack::Append()
{
    if (!out_ || outSize_ <= 0) {
        LastError = QStringLiteral("no packed block to append");
        return false;
    }
    Header.SetPackedSize(qint32(outSize_));
    Header.SetSampleRate(smp_Freq);
    Header.SetAmpDivisor(quint8(AmpDivisor & 0xFF));
    Header.SetLastBlock(IsLastBlock());
    const qint64 before = TargetPos;
    const qint64 afterHeader =
        RingWrite(TargetPath, Header.Bytes.data(), smp_CBSize, smp_CBRec, S7wBlockHeader::Size, before);
    const qint64 after =
        afterHeader < 0 ? -1 : RingWrite(TargetPath, out_, smp_CBSize, smp_CBRec, outSize_, afterHeader);
    if (after < 0) {
        // The cause, named: a full disk and a folder, FIFO or device at the ring's place need different cures.
        const QString kind = PathKindText(TargetPath, false);
        const int error = LastRangeError();
        const QString cause = !kind.isEmpty() ? QStringLiteral("it is %1, not a file").arg(kind)
            : error != 0                      ? ErrnoText(error)
                                              : QStringLiteral("the block does not fit the ring");
        LastError = QStringLiteral("cannot write the packed block at position %1 of \"%2\": %3")
                        .arg(before)
                        .arg(TargetPath, cause);
        return false;
    }
    TargetPos = after;
    RecordBytes += qint32(after - before);
    return true;
}
