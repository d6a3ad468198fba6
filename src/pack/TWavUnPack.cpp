#include "pack/TWavUnPack.h"

#include "pack/TWavHeader.h"
#include "shell/kernel/RingFile.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

TWavUnPack::TWavUnPack(QObject* parent) : QObject(parent) {}
TWavUnPack::~TWavUnPack() = default;

bool TWavUnPack::ReadHeaderAt(qint64 pos, qint64* next)
{
    const qint64 n = RingRead(SourcePath, Header.Bytes.data(), smp_CBSize, smp_CBRec, S7wBlockHeader::Size, pos);
    if (n < 0) {
        LastError = QStringLiteral("cannot read a block header at position %1 of \"%2\"").arg(pos).arg(SourcePath);
        return false;
    }
    if (!Header.HasMagic()) {
        LastError = QStringLiteral("no \"S7w0\" block header at position %1 of \"%2\"").arg(pos).arg(SourcePath);
        return false;
    }
    if (next)
        *next = n;
    return true;
}

bool TWavUnPack::StartUnpack(const QString& sourcePath, const QString& targetPath, qint64 sourceRingSize,
                             qint64 sourcePos)
{
    SourcePath = sourcePath;
    TargetPath = targetPath;
    SourcePos = sourcePos;
    smp_CBSize = sourceRingSize;
    TargetPos = 44;
    BlockOk = false;
    m_walked = 0;
    m_block.reset();
    m_codec.reset();
    m_out = nullptr;
    m_outSize = 0;
    LastError.clear();
    if (!ReadHeaderAt(SourcePos, nullptr))
        return false;
    BlockTotal = Header.TotalBytes() / 65536;
    BlocksDone = 0;
    RecordSize = Header.TotalBytes();
    if (targetPath.isEmpty())
        return true;
    const QString folder = QFileInfo(targetPath).absolutePath();
    QDir().mkpath(folder);
    TWavHeader wav(targetPath);
    wav.InitDefault();
    wav.SetFormat(1, Header.SampleRate(), 8);
    wav.SetSizes(quint32(Header.TotalBytes()));
    if (!wav.SaveAs(targetPath, true)) {
        LastError = QStringLiteral("cannot write \"%1\"").arg(targetPath);
        return false;
    }
    return true;
}

bool TWavUnPack::ReadNextBlock()
{
    qint64 next = 0;
    if (!ReadHeaderAt(SourcePos, &next))
        return false;
    m_block.reset();
    const qint32 packed = Header.PackedSize();
    // The block must fit what the source can hold: the ring's capacity, or the rest of a plain file.
    const bool ring = smp_CBSize > 0 && smp_CBRec > 0;
    const qint64 fileSize = QFileInfo(SourcePath).size();
    const qint64 room = ring ? qMin(fileSize, smp_CBSize * smp_CBRec) : fileSize - next;
    if (packed < 8 || packed > MaxPackedSize || packed > room) {
        LastError = QStringLiteral("block at position %1 declares %2 bytes").arg(SourcePos).arg(packed);
        return false;
    }
    // A chain of blocks in a ring can never be longer than the ring; a longer walk means damaged headers.
    if (ring && m_walked + (next - SourcePos) + packed > smp_CBSize * smp_CBRec) {
        LastError = QStringLiteral("the recording's blocks run longer than the ring");
        return false;
    }
    auto block = std::make_unique<TArray1D>(0, packed - 1, TArray1D::ElByte);
    const qint64 after = RingRead(SourcePath, block->Data(), smp_CBSize, smp_CBRec, packed, next);
    if (after < 0) {
        LastError = QStringLiteral("cannot read the block at position %1").arg(next);
        return false;
    }
    m_walked += after - SourcePos;
    BytesRead = packed;
    SourcePos = after;
    m_block = std::move(block);
    return true;
}

void TWavUnPack::DecodeBlock()
{
    BlockOk = false;
    m_out = nullptr;
    m_outSize = 0;
    if (!m_block)
        return;
    // One codec for all blocks of the recording (StartUnpack drops it): its sound decoder is set up once.
    if (!m_codec)
        m_codec = std::make_unique<TJPegThreadMan>(24);
    if (!m_codec->Decode(*m_block)) {
        LastError = QStringLiteral("damaged block before position %1: %2").arg(SourcePos).arg(m_codec->LastError);
        return;
    }
    m_out = m_codec->Decoded();
    m_outSize = m_codec->DecodedSize();
    BlockOk = true;
    ++BlocksDone;
}

void TWavUnPack::RestoreAmplitude(quint8* bytes, qint64 size, quint8 divisor)
{
    if (divisor == 1)
        return;
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = quint8(unsigned(bytes[i]) * divisor);
}

bool TWavUnPack::WriteBlock()
{
    if (!BlockOk || !m_codec)
        return false;
    const quint8 divisor = Header.AmpDivisor();
    const quint8* bytes = m_out;
    std::vector<quint8> scaled;
    if (divisor != 1) {
        scaled.assign(m_out, m_out + m_outSize);
        RestoreAmplitude(scaled.data(), qint64(scaled.size()), divisor);
        bytes = scaled.data();
    }
    const bool create = TargetPos < 0;
    const bool ok = WriteRange64(TargetPath, bytes, m_outSize, create, create ? 0 : TargetPos);
    TargetPos = create ? m_outSize : TargetPos + m_outSize;
    if (!ok)
        LastError = QStringLiteral("cannot write \"%1\"").arg(TargetPath);
    return ok;
}
