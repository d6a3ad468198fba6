/*
 * Unpacks a recording into memory on one thread while another reads it as 16-bit sound. Open
 * decodes the first block itself and hands the unpacker to the decoding thread; DecodeNext appends
 * each block under mutex_ and signals more_, on which Read and WaitDecoded wait. rate_ and frames_
 * are set before that thread starts and stay as they are, so they are read without the lock.
 */
#include "player/TPackedRecordSource.h"

#include "pack/TWavUnPack.h"

#include <memory>

TPackedRecordSource::~TPackedRecordSource()
{
    // The thread looks at quit_ before each block, so the join waits for one block at most.
    quit_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool TPackedRecordSource::Open(const TPackedRecord& record)
{
    auto unpack = std::make_unique<TWavUnPack>();
    unpack->smp_CBRec = record.ringRecords > 0 ? 1024 : 1;
    if (!unpack->StartUnpack(record.source, QString(), record.ringRecords, record.position)) {
        error_ = unpack->LastError;
        return false;
    }
    if (unpack->Header.SampleRate() <= 0 || unpack->RecordSize <= 0) {
        error_ = QStringLiteral("the recording at position %1 of \"%2\" declares %3 samples at %4 per second")
                     .arg(record.position)
                     .arg(record.source)
                     .arg(unpack->RecordSize)
                     .arg(unpack->Header.SampleRate());
        return false;
    }
    rate_ = unpack->Header.SampleRate();
    frames_ = unpack->RecordSize;
    // Room for the declared size, within reason: a damaged header may declare far more than the ring holds.
    samples_.reserve(size_t(qMin<qint64>(frames_, 64 * 1024 * 1024)));
    // The first block is decoded here, so the output can start without waiting for another thread; the
    // decoding thread does the rest.
    if (DecodeNext(*unpack))
        thread_ = std::thread([this, u = std::move(unpack)] {
            while (DecodeNext(*u)) {
            }
        });
    // No thread was started if the first block was the last one, filled the declared length or
    // failed.
    return true;
}

bool TPackedRecordSource::DecodeNext(TWavUnPack& u)
{
    bool ok = !quit_ && u.ReadNextBlock();
    if (ok) {
        u.DecodeBlock();
        ok = u.BlockOk;
    }
    std::lock_guard lock(mutex_);
    if (ok) {
        // Samples past the declared length are cut off: with 1000 frames declared and 900 present,
        // a block of 512 adds 100.
        const qint64 n = qMin(frames_ - qint64(samples_.size()), u.OutputSize());
        const size_t old = samples_.size();
        samples_.insert(samples_.end(), u.OutputData(), u.OutputData() + n);
        TWavUnPack::RestoreAmplitude(samples_.data() + old, n, u.Header.AmpDivisor());
    } else if (!quit_) {
        error_ = u.LastError;
    }
    // Set under the lock together with the samples, so a waiting reader sees both at once.
    done_ = !ok || u.LastBlockRead() || qint64(samples_.size()) >= frames_;
    more_.notify_all();
    return !done_;
}

qint64 TPackedRecordSource::Read(qint64 at, qint16* out, qint64 count)
{
    if (at < 0 || count <= 0 || at >= frames_)
        return 0;
    std::unique_lock lock(mutex_);
    // The wait is for the end of the sound at most; a read reaching past it would otherwise wait
    // for frames that never come.
    more_.wait(lock, [&] { return done_ || qint64(samples_.size()) >= qMin(at + count, frames_); });
    const qint64 n = qBound<qint64>(0, qint64(samples_.size()) - at, count);
    const quint8* p = samples_.data() + at;
    // Unsigned 8-bit samples have their zero at 128: 128 becomes 0, 0 becomes -32768 and 255
    // becomes 32512.
    for (qint64 i = 0; i < n; ++i)
        out[i] = qint16((int(p[i]) - 128) << 8);
    return n;
}

QString TPackedRecordSource::Error() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

QByteArray TPackedRecordSource::Samples8() const
{
    std::lock_guard lock(mutex_);
    return QByteArray(reinterpret_cast<const char*>(samples_.data()), qsizetype(samples_.size()));
}

bool TPackedRecordSource::WaitDecoded()
{
    std::unique_lock lock(mutex_);
    more_.wait(lock, [&] { return done_; });
    return qint64(samples_.size()) >= frames_ && error_.isEmpty();
}
