#pragma once
// Walks the packed blocks of one recording in a packed ring (or a plain file) and rebuilds an 8-bit mono WAV
// file. Callers: StartUnpack, then ReadNextBlock, DecodeBlock, WriteBlock until LastBlockRead.
// The source and the target stay open from StartUnpack to the last block (the target is closed when the last
// block is written), and the buffers of one block are kept for the next: a recording costs two reads and one
// write per block, nothing more.

#include "pack/S7wBlockHeader.h"
#include "pack/TArray1D.h"
#include "pack/TJPegThreadMan.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class TWavUnPack : public QObject {
    Q_OBJECT
public:
    // The largest packed block read from a ring or file.
    static constexpr qint32 MaxPackedSize = 64 * 1024 * 1024;

    explicit TWavUnPack(QObject* parent = nullptr);
    ~TWavUnPack() override;

    // Opens the recording whose first header lies at sourcePos (ring of sourceRingSize records of smp_CBRec
    // bytes; 0 or less: a plain file) and writes the 44-byte WAV header of the target. False, and no target file
    // touched, when no "S7w0" header is there. An empty target path writes no file: the caller takes the decoded
    // blocks from OutputData (after RestoreAmplitude) instead of WriteBlock.
    bool StartUnpack(const QString& sourcePath, const QString& targetPath, qint64 sourceRingSize, qint64 sourcePos);
    // Reads the next header and its packed block; false when unreadable, without "S7w0" or implausible.
    bool ReadNextBlock();
    // Decodes the block; BlockOk tells the result.
    void DecodeBlock();
    // Writes the decoded bytes (multiplied back by the amplitude divisor) at the target position.
    bool WriteBlock();
    bool LastBlockRead() const { return Header.LastBlock(); }
    // Undoes the amplitude divisor the block was packed with (each byte times the divisor, modulo 256).
    static void RestoreAmplitude(quint8* bytes, qint64 size, quint8 divisor);

    // Published settings: record size and capacity of the packed ring.
    qint64 smp_CBRec = 1024;
    qint64 smp_CBSize = 1024;

    S7wBlockHeader Header;
    bool BlockOk = false;
    qint32 BlockTotal = 0;
    qint32 BlocksDone = 0;
    QString SourcePath;
    qint64 SourcePos = 0;
    qint64 RecordSize = 0;
    QString TargetPath;
    qint64 TargetPos = 0;
    qint64 BytesRead = 0;
    // Why the last step failed (for the journal).
    QString LastError;

    // The packed block ReadNextBlock read last, as the ring stores it (container and coded sound); empty before.
    const quint8* PackedData() const { return havePacked_ ? packed_.data() : nullptr; }
    qint64 PackedSize() const { return havePacked_ ? qint64(packed_.size()) : 0; }

    const quint8* OutputData() const { return out_; }
    qint64 OutputSize() const { return outSize_; }

protected:
    std::unique_ptr<TArray1D> block_;
    std::unique_ptr<TJPegThreadMan> codec_;
    const quint8* out_ = nullptr;
    qint64 outSize_ = 0;

private:
    bool ReadHeaderAt(qint64 pos, qint64* next);
    bool OpenTarget(int flags);
    void CloseSource();
    bool CloseTarget();
    qint64 walked_ = 0; // ring bytes walked for this recording
    int sourceFd_ = -1;
    int targetFd_ = -1;
    std::vector<quint8> packed_; // the packed block read last
    bool havePacked_ = false;
    std::vector<quint8> scaled_; // a decoded block multiplied back by its amplitude divisor
};
