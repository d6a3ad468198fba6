#include "pack/TWavUnPack.h"

#include "pack/TWavHeader.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"
#include "kernel/FdIo.h"
#include "kernel/RingFile.h"
#include "kernel/TCFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TWavUnPack::TWavUnPack(QObject* parent)
    : QObject(parent)
{
}

TWavUnPack::~TWavUnPack()
{
    CloseSource();
    CloseTarget();
}

void TWavUnPack::CloseSource()
{
    if (sourceFd_ >= 0)
        ::close(sourceFd_);
    sourceFd_ = -1;
}

bool TWavUnPack::CloseTarget()
{
    if (targetFd_ < 0)
        return true;
    const bool ok = ::close(targetFd_) == 0;
    targetFd_ = -1;
    return ok;
}

bool TWavUnPack::OpenTarget(int flags)
{
    // Files written here are the program's own: never written through a link.
    targetFd_ = OpenRegularFile(TargetPath, O_WRONLY | O_CREAT | O_NOFOLLOW | flags);
    return targetFd_ >= 0;
}

bool TWavUnPack::ReadHeaderAt(qint64 pos, qint64* next)
{
    const qint64 n = sourceFd_ < 0
        ? -1
        : RingReadFd(sourceFd_, Header.Bytes.data(), smp_CBSize, smp_CBRec, S7wBlockHeader::Size, pos);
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
    CloseSource();
    CloseTarget();
    SourcePath = sourcePath;
    TargetPath = targetPath;
    SourcePos = sourcePos;
    smp_CBSize = sourceRingSize;
    TargetPos = 44;
    BlockOk = false;
    walked_ = 0;
    havePacked_ = false;
    codec_.reset();
    out_ = nullptr;
    outSize_ = 0;
    LastError.clear();
    sourceFd_ = OpenRegularFile(SourcePath, O_RDONLY);
    if (!ReadHeaderAt(SourcePos, nullptr))
        return false;
    BlockTotal = Header.TotalBytes() / 65536;
    BlocksDone = 0;
    RecordSize = Header.TotalBytes();
    if (targetPath.isEmpty())
        return true;
    const QString folder = QFileInfo(targetPath).absolutePath();
    QDir().mkpath(folder);
    TWavHeader wav{QString()};
    wav.InitDefault();
    wav.SetFormat(1, Header.SampleRate(), 8);
    wav.SetSizes(quint32(Header.TotalBytes()));
    // A file already there is replaced by a new one (a link at the name is removed, never written through).
    if (QFileInfo::exists(targetPath) || QFileInfo(targetPath).isSymLink())
        TCFile::RemoveFile(targetPath);
    if (!OpenTarget(O_TRUNC) || !WriteAllAt(targetFd_, wav.Header.constData(), size_t(wav.HeaderSize), 0)) {
        LastError = QStringLiteral("cannot write \"%1\": %2").arg(targetPath, ErrnoText(errno));
        CloseTarget();
        return false;
    }
    return true;
}

bool TWavUnPack::ReadNextBlock()
{
    qint64 next = 0;
    if (!ReadHeaderAt(SourcePos, &next))
        return false;
    havePacked_ = false;
    const qint32 packed = Header.PackedSize();
    // The block must fit what the source can hold: the ring's capacity, or the rest of a plain file.
    const bool ring = smp_CBSize > 0 && smp_CBRec > 0;
    struct stat st {};
    const qint64 fileSize = ::fstat(sourceFd_, &st) == 0 ? qint64(st.st_size) : 0;
    const qint64 room = ring ? qMin(fileSize, smp_CBSize * smp_CBRec) : fileSize - next;
    if (packed < 8 || packed > MaxPackedSize || packed > room) {
        LastError = QStringLiteral("block at position %1 declares %2 bytes").arg(SourcePos).arg(packed);
        return false;
    }
    // A chain of blocks in a ring can never be longer than the ring; a longer walk means damaged headers.
    if (ring && walked_ + (next - SourcePos) + packed > smp_CBSize * smp_CBRec) {
        LastError = QStringLiteral("the recording's blocks run longer than the ring");
        return false;
    }
    packed_.resize(size_t(packed));
    const qint64 after = RingReadFd(sourceFd_, packed_.data(), smp_CBSize, smp_CBRec, packed, next);
    if (after < 0) {
        LastError = QStringLiteral("cannot read the block at position %1").arg(next);
        return false;
    }
    walked_ += after - SourcePos;
    BytesRead = packed;
    SourcePos = after;
    havePacked_ = true;
    return true;
}

void TWavUnPack::DecodeBlock()
{
    BlockOk = false;
    out_ = nullptr;
    outSize_ = 0;
    if (!havePacked_)
        return;
    // One codec for all blocks of the recording (StartUnpack drops it): its sound decoder is set up once.
    if (!codec_)
        codec_ = std::make_unique<TJPegThreadMan>(24);
    if (!codec_->Decode(packed_.data(), qint64(packed_.size()))) {
        LastError = QStringLiteral("damaged block before position %1: %2").arg(SourcePos).arg(codec_->LastError);
        return;
    }
    out_ = codec_->Decoded();
    outSize_ = codec_->DecodedSize();
    BlockOk = true;
    ++BlocksDone;
}

void TWavUnPack::RestoreAmplitude(quint8* bytes, qint64 size, quint8 divisor)
{
    if (divisor == 1)
        return;
    // With divisor 3 a byte of 30 becomes 90, while 100 becomes 300 and is stored as 44.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = quint8(unsigned(bytes[i]) * divisor);
}

bool TWavUnPack::WriteBlock()
{
    if (!BlockOk || !codec_)
        return false;
    const quint8 divisor = Header.AmpDivisor();
    const quint8* bytes = out_;
    if (divisor != 1) {
        scaled_.assign(out_, out_ + outSize_);
        RestoreAmplitude(scaled_.data(), qint64(scaled_.size()), divisor);
        bytes = scaled_.data();
    }
    const bool create = TargetPos < 0;
    if (create)
        CloseTarget();
    bool ok = (targetFd_ >= 0 || OpenTarget(create ? O_TRUNC : 0))
        && WriteAllAt(targetFd_, bytes, size_t(outSize_), create ? 0 : TargetPos);
    // The target is complete with the last block: closed here, so that the caller finds every byte in it.
    if (ok && LastBlockRead())
        ok = CloseTarget();
    const int err = errno;
    TargetPos = create ? outSize_ : TargetPos + outSize_;
    if (!ok) {
        LastError = QStringLiteral("cannot write \"%1\": %2").arg(TargetPath, ErrnoText(err));
        CloseTarget();
    }
    return ok;
}
