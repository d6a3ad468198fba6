/*
 * Decodes a packed recording into one growing sample buffer while readers already take frames from
 * it. Open decodes the first block and leaves the rest to a thread that repeats DecodeNext.
 * m_mutex guards the buffer, m_done and m_error; m_more wakes readers after each block. Rate and
 * length are set before the thread starts, so they are read without the lock.
 */
#include "player/TPackedRecordSource.h"

#include "pack/TWavUnPack.h"

#include <memory>

TPackedRecordSource::~TPackedRecordSource()
{
    // DecodeNext looks at m_quit before each block, so the join waits for one block at most. There
    // is no thread to join when Open failed or the first block was the last.
    m_quit = true;
    if (m_thread.joinable())
        m_thread.join();
}

bool TPackedRecordSource::Open(const TPackedRecord& record)
{
    auto unpack = std::make_unique<TWavUnPack>();
    unpack->smp_CBRec = record.ringRecords > 0 ? 1024 : 1;
    if (!unpack->StartUnpack(record.source, QString(), record.ringRecords, record.position)) {
        m_error = unpack->LastError;
        return false;
    }
    if (unpack->Header.SampleRate() <= 0 || unpack->RecordSize <= 0) {
        m_error = QStringLiteral("the recording at position %1 of \"%2\" declares %3 samples at %4 per second")
                      .arg(record.position)
                      .arg(record.source)
                      .arg(unpack->RecordSize)
                      .arg(unpack->Header.SampleRate());
        return false;
    }
    m_rate = unpack->Header.SampleRate();
    m_frames = unpack->RecordSize;
    // Room for the declared size, within reason: a damaged header may declare far more than the ring holds.
    m_samples.reserve(size_t(qMin<qint64>(m_frames, 64 * 1024 * 1024)));
    // The first block is decoded here, so the output can start without waiting for another thread; the
    // decoding thread does the rest.
    if (DecodeNext(*unpack))
        m_thread = std::thread([this, u = std::move(unpack)] {
            while (DecodeNext(*u)) {
            }
        });
    return true;
}

bool TPackedRecordSource::DecodeNext(TWavUnPack& u)
{
    // Reading and decoding run without the lock, so readers are held up only while the result is
    // appended.
    bool ok = !m_quit && u.ReadNextBlock();
    if (ok) {
        u.DecodeBlock();
        ok = u.BlockOk;
    }
    std::lock_guard lock(m_mutex);
    if (ok) {
        // The last block is cut to the declared length: with 1000 frames declared and 900 present,
        // a block of 512 adds 100.
        const qint64 n = qMin(m_frames - qint64(m_samples.size()), u.OutputSize());
        const size_t old = m_samples.size();
        m_samples.insert(m_samples.end(), u.OutputData(), u.OutputData() + n);
        // The amplitude is restored before the lock is released, so no reader sees the raw values.
        TWavUnPack::RestoreAmplitude(m_samples.data() + old, n, u.Header.AmpDivisor());
    } else if (!m_quit) {
        m_error = u.LastError;
    }
    m_done = !ok || u.LastBlockRead() || qint64(m_samples.size()) >= m_frames;
    m_more.notify_all();
    return !m_done;
}

qint64 TPackedRecordSource::Read(qint64 at, qint16* out, qint64 count)
{
    if (at < 0 || count <= 0 || at >= m_frames)
        return 0;
    std::unique_lock lock(m_mutex);
    // The wait is for the whole request, cut at the end of the recording, or for the end of
    // decoding, so a damaged block cannot leave a reader waiting.
    m_more.wait(lock, [&] { return m_done || qint64(m_samples.size()) >= qMin(at + count, m_frames); });
    // If decoding stopped at 500 samples, a read of 100 at 450 gives 50, and one at 600 gives 0.
    const qint64 n = qBound<qint64>(0, qint64(m_samples.size()) - at, count);
    const quint8* p = m_samples.data() + at;
    // Unsigned 8-bit becomes signed 16-bit: 128 gives 0, 0 gives -32768 and 255 gives 32512.
    for (qint64 i = 0; i < n; ++i)
        out[i] = qint16((int(p[i]) - 128) << 8);
    return n;
}

QString TPackedRecordSource::Error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

QByteArray TPackedRecordSource::Samples8() const
{
    // The buffer may be reallocated while decoding goes on, so the bytes are copied under the
    // lock; they are what is decoded so far.
    std::lock_guard lock(m_mutex);
    return QByteArray(reinterpret_cast<const char*>(m_samples.data()), qsizetype(m_samples.size()));
}

bool TPackedRecordSource::WaitDecoded()
{
    std::unique_lock lock(m_mutex);
    m_more.wait(lock, [&] { return m_done; });
    return qint64(m_samples.size()) >= m_frames && m_error.isEmpty();
}
