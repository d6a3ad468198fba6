#pragma once
// Walks the packed blocks of one recording in a packed ring (or a plain file) and rebuilds an 8-bit mono WAV
// file. Callers: StartUnpack, then ReadNextBlock, DecodeBlock, WriteBlock until LastBlockRead.

#include "pack/S7wBlockHeader.h"
#include "pack/TArray1D.h"
#include "pack/TJPegThreadMan.h"

#include <QObject>
#include <QString>
#include <memory>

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

    const quint8* OutputData() const { return m_out; }
    qint64 OutputSize() const { return m_outSize; }

protected:
    std::unique_ptr<TArray1D> m_block;
    std::unique_ptr<TJPegThreadMan> m_codec;
    const quint8* m_out = nullptr;
    qint64 m_outSize = 0;

private:
    bool ReadHeaderAt(qint64 pos, qint64* next);
    qint64 m_walked = 0; // ring bytes walked for this recording
};
