#include "capture/TRecordLister.h"

#include "capture/THandOver.h"
#include "platform/clock/TClock.h"
#include "shell/notify/ErrorNotifier.h"

namespace {
bool ValidChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}
} // namespace

TRecordLister::TRecordLister(THandOver* handOver, TClock* clock)
    : handOver_(handOver), clock_(clock ? clock : &TClock::Instance())
{
}

qint64 TRecordLister::Now(int ch) const
{
    return clock_->NowMs((ch - 1) / 2);
}

qint64 TRecordLister::RecordStartMs(int ch) const
{
    return ValidChannel(ch) ? recordStartMs_[size_t(ch)] : 0;
}

void TRecordLister::ChannelSwitched(int ch, bool on)
{
    if (on && ValidChannel(ch))
        recordStartMs_[size_t(ch)] = Now(ch);
}

void TRecordLister::BufferReady(int ch, qint64 blockPos, qint64 blockSize)
{
    const QString step = QStringLiteral("VASBufferReadyLeft");
    THandOver* handOver = handOver_;
    if (!ValidChannel(ch) || !handOver || handOver->ParPath[size_t(ch)].isEmpty()) {
        const QString details = QStringLiteral("channel %1 has no recorded list").arg(ch);
        ShowError(step, details);
        return;
    }
    const qint64 now = Now(ch);
    const qint64 start = recordStartMs_[size_t(ch)];
    TRecordEntry entry;
    entry.pos = blockPos;
    entry.size = blockSize;
    entry.startTime = QDateTime::fromMSecsSinceEpoch(start);
    // Whole seconds from the start's second to the end's second: the next record of a cut conversation then
    // starts exactly where this one's start plus its length says.
    entry.lenSeconds = std::max<qint64>(0, now / 1000 - start / 1000);
    const quint32 n = ++handOver->Recorded[size_t(ch)];
    if (!RecordedList::WriteRecord(handOver->ParPath[size_t(ch)], n, entry)) {
        const QString details = QStringLiteral("channel %1: cannot write %2").arg(ch).arg(handOver->ParPath[size_t(ch)]);
        ShowError(step, details);
    }
    recordStartMs_[size_t(ch)] = now;
}
