#include "capture/TRecordLister.h"

#include "capture/THandOver.h"
#include "platform/clock/TClock.h"
#include "kernel/ErrorNotifier.h"

namespace {
bool ValidChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}
} // namespace

TRecordLister::TRecordLister(THandOver* handOver, TClock* clock)
    : handOver_(handOver)
    , clock_(clock ? clock : &TClock::Instance())
{
}

// Two channels share a slot: 3 and 4 both give 1.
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
    if (!handOver_) {
        ShowErrorAndJournal(step, QStringLiteral("channel %1 has no recorded list").arg(ch));
        return;
    }
    // An invalid channel still goes on to ListRecord, whose refusal is then reported. For a valid
    // one, start 10900 and now 12100 give a length of 12 - 10 = 2 seconds.
    const qint64 now = ValidChannel(ch) ? Now(ch) : 0;
    const qint64 start = ValidChannel(ch) ? recordStartMs_[size_t(ch)] : 0;
    TRecordEntry entry;
    entry.pos = blockPos;
    entry.size = blockSize;
    entry.startTime = QDateTime::fromMSecsSinceEpoch(start);
    // Whole seconds from the start's second to the end's second: the next record of a cut conversation then
    // starts exactly where this one's start plus its length says.
    entry.lenSeconds = std::max<qint64>(0, now / 1000 - start / 1000);
    QString error;
    if (!handOver_->ListRecord(ch, entry, &error))
        ShowErrorAndJournal(step, error);
    if (ValidChannel(ch))
        recordStartMs_[size_t(ch)] = now;
}
