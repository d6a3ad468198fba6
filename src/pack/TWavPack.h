#pragma once
// Reads one recording from a channel buffer ring, cuts it into blocks, has each block coded by the block codec and
// appends header and block to the packed ring. Callers: Start, then LoadNextBlock, PackBlock, Append until
// IsLastBlock.

#include "pack/TWavUnPack.h"

class TWavPack : public TWavUnPack {
    Q_OBJECT
public:
    explicit TWavPack(QObject* parent = nullptr);

    // Prepares one recording; size counts samples. False when an argument is out of range (size below 1, an
    // unknown method, an amplitude divisor outside 1..255, no image width for method 1, a recording over 2 GiB).
    bool Start(const QString& sourcePath, int sampleWidth, qint64 sourcePos, qint64 size, qint64 sourceRingSize,
               const QString& targetPath, qint64 targetPos, int quality, int imageWidth, int ampDivisor,
               qint64 targetRingSize, int method);
    // Reads the next block from the source ring (resampled and divided as set); false when the read failed.
    bool LoadNextBlock();
    // Codes the current block. A block whose coding fails is stored as raw samples (LastCodingError says why).
    void PackBlock();
    // Writes header and packed block to the target ring; false when a write failed.
    bool Append();
    bool IsLastBlock() const { return BlocksRead >= BlockCount; }

    qint32 Quality = 101;
    qint32 AmpDivisor = 1;
    qint32 ImageWidth = 32;
    qint32 AcmCode = 0;
    qint32 SampleWidth = 0;
    // Published settings.
    qint32 BlockSize = 65536;
    qint64 src_CBRec = 4096;
    qint64 src_CBSize = 1024;
    qint32 src_Freq = 8192;
    qint32 smp_Freq = 0;

    qint64 BlockCount = 0;
    qint64 BlocksRead = 0;
    qint64 LastBlockBytes = 0;
    qint32 RecordBytes = 0;
    QString LastCodingError;

    // Method table: quality, kind and format code of each pack method 0..5.
    static bool MethodSettings(int method, int jpegQuality, qint32* quality, quint8* kind, qint32* acmCode);

    // The resampling of a block from one rate to another (nearest element, halves to even).
    static std::unique_ptr<TArray1D> Resample(const TArray1D& block, double ratio);
};
