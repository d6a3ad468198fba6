#include "capture/THandOver.h"

#include "i18n/TDict.h"
#include "platform/AppPaths.h"
#include "kernel/Journal.h"
#include "kernel/TCFile.h"
#include "kernel/TCStr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Sections of taken records are dropped from a list that never drains once there are at least this many and
// at least as many as records waiting: the rewrite then costs no more than the takes it follows.
constexpr qint64 MinTakenBeforeRewrite = 64;

// The number is padded to two digits: channel 3 with ".BUF" becomes VAS03.BUF.
QString ChannelFileName(const QString& folder, int channel, const char* extension)
{
    return TCStr::AddBackslashShort(folder) + QStringLiteral("VAS%1").arg(channel, 2, 10, QLatin1Char('0'))
        + QLatin1String(extension);
}

} // namespace

QString THandOver::ChannelFolder(int channel)
{
    const QString ring = ValidChannel(channel) ? RunFolders()->rings[size_t(channel)] : QString();
    if (ring.isEmpty())
        return AppPaths::AppHome() + QStringLiteral("buf/");
    return TCStr::IncludeBackslash(QFileInfo(ring).path());
}

QString THandOver::BufferFileName(const QString& folder, int channel)
{
    return ChannelFileName(folder, channel, ".BUF");
}

QString THandOver::ListFileName(const QString& folder, int channel)
{
    return ChannelFileName(folder, channel, ".PAR");
}

void THandOver::BuildBufferPaths()
{
    bool leftovers = false;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const QString folder = ChannelFolder(ch);
        QDir().mkpath(folder);
        Channel& c = Ch(ch);
        {
            std::lock_guard<std::mutex> lock(c.lock);
            c.bufPath = BufferFileName(folder, ch);
            c.parPath = ListFileName(folder, ch);
        }
        // Records an earlier run listed and did not pack (it ended abnormally, or its packing was off). A list
        // that cannot be read, or only in part, is named in the journal: what it listed is lost or dropped.
        const QString list = ParPath(ch);
        if (QFileInfo::exists(list) || QFileInfo(list).isSymLink()) {
            QString why;
            if (LoadList(ch, &why))
                leftovers = leftovers || Waiting(ch) > 0;
            if (!why.isEmpty())
                WriteLine(Dict()
                              .Translate(QStringLiteral("VAS: the recorded list \"%1\" of channel %2: %3"))
                              .arg(list)
                              .arg(ch)
                              .arg(why));
        }
    }
    if (leftovers && BeforeReset)
        BeforeReset();
    // A channel whose records still wait keeps its buffer and list: they are packed while it records on after
    // them (BufferOpened), or dropped with a journal line once the ring has come round to them.
    DeleteBuffers(true);
}

void THandOver::DeleteBuffers(bool keepWaiting)
{
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        Channel& c = Ch(ch);
        std::lock_guard<std::mutex> lock(c.lock);
        if (keepWaiting && !c.waiting.empty())
            continue;
        if (!c.bufPath.isEmpty() && !(BufferInUse && BufferInUse(ch)))
            TCFile::RemoveFile(c.bufPath);
        if (!c.parPath.isEmpty())
            TCFile::RemoveFile(c.parPath);
        c.recorded = 0;
        c.packed = 0;
        c.waiting.clear();
        c.wholeUntil.clear();
        c.listedMs.clear();
        if (!(BufferInUse && BufferInUse(ch)))
            c.writeEnd = 0;
        c.takenSinceCut = 0;
        c.fileInStep = true;
        c.bytesWritten = 0;
    }
}

QString THandOver::BufPath(int ch) const
{
    // An invalid number selects slot 0, so there is a mutex to lock in any case; the range test
    // only decides the result.
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return ValidChannel(ch) ? c.bufPath : QString();
}

QString THandOver::ParPath(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return ValidChannel(ch) ? c.parPath : QString();
}

// The size belongs to the channel, not to a record: Peek hands out the current value even with
// records listed before the change.
void THandOver::SetRingSize(int ch, qint64 ringSize)
{
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    c.ringSize = ringSize;
}

qint64 THandOver::RingSize(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return c.ringSize;
}

qint64 THandOver::BufferOpened(int ch, qint64 ringSize)
{
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    if (!ValidChannel(ch))
        return 0;
    qint64 from = 0;
    if (!c.waiting.empty() && ringSize > 0 && ringSize == c.ringSize) {
        from = c.writeEnd;
    } else if (!c.waiting.empty()) {
        // The writer starts again at the start of the file: each record is whole until the writer reaches its
        // offset. Its position becomes that offset (the ring it lies in is now ringSize bytes), and one that does
        // not fit the new ring, or was written over already, can no longer be packed.
        for (size_t i = 0; i < c.waiting.size(); ++i) {
            TRecordEntry& e = c.waiting[i].entry;
            const qint64 offset = c.ringSize > 0 ? e.pos % c.ringSize : e.pos;
            const bool whole = c.wholeUntil[i] >= 0 && c.writeEnd <= c.wholeUntil[i];
            e.pos = offset;
            c.wholeUntil[i] = whole && (ringSize <= 0 || offset + e.size <= ringSize) ? offset : -1;
        }
        c.fileInStep = false; // the positions changed: the list is written whole at its next change
    }
    c.ringSize = ringSize;
    c.writeEnd = from;
    return from;
}

void THandOver::BufferWriting(int ch, qint64 end)
{
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    c.writeEnd = std::max(c.writeEnd, end);
}

bool THandOver::Overwritten(int ch, quint32 index) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    if (!ValidChannel(ch))
        return false;
    for (size_t i = 0; i < c.waiting.size(); ++i)
        if (c.waiting[i].index == index)
            return c.wholeUntil[i] < 0 || c.writeEnd > c.wholeUntil[i];
    return false;
}

quint32 THandOver::Recorded(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return ValidChannel(ch) ? c.recorded : 0;
}

quint32 THandOver::Packed(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return ValidChannel(ch) ? c.packed : 0;
}

int THandOver::Waiting(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return ValidChannel(ch) ? int(c.waiting.size()) : 0;
}

// Locks one channel at a time, so the sum is no snapshot: records may be listed or taken while it
// adds up.
int THandOver::WaitingTotal() const
{
    int n = 0;
    for (int ch = 1; ch <= MaxChannels; ++ch)
        n += Waiting(ch);
    return n;
}

quint64 THandOver::ListBytesWritten(int ch) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    return c.bytesWritten;
}

bool THandOver::rewriteList(Channel& c, QString* error)
{
    RecordedList::TListFile file(c.parPath);
    const std::vector<RecordedList::TListedRecord> waiting(c.waiting.begin(), c.waiting.end());
    // A failure leaves fileInStep false, which makes the next change try the whole file again.
    c.fileInStep = file.Rewrite(c.recorded, c.packed, c.ringSize, waiting);
    c.bytesWritten += file.BytesWritten();
    if (c.fileInStep)
        c.takenSinceCut = 0;
    else if (error)
        *error = file.LastError();
    return c.fileInStep;
}

bool THandOver::ListRecord(int ch, const TRecordEntry& entry, QString* error)
{
    if (!ValidChannel(ch)) {
        if (error)
            *error = QStringLiteral("there is no channel %1").arg(ch);
        return false;
    }
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    if (c.parPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("channel %1 has no recorded list").arg(ch);
        return false;
    }
    if (c.recorded == std::numeric_limits<quint32>::max()) {
        if (error)
            *error = QStringLiteral("\"%1\" cannot list more records").arg(c.parPath);
        return false;
    }
    const quint32 n = ++c.recorded;
    // Held as the list file holds it: the start to the whole second.
    TRecordEntry held = entry;
    held.startTime = QDateTime::fromSecsSinceEpoch(entry.startTime.toSecsSinceEpoch());
    c.waiting.push_back({n, held});
    c.wholeUntil.push_back(c.ringSize > 0 ? entry.pos + c.ringSize : std::numeric_limits<qint64>::max());
    c.listedMs.push_back(ListedNowMs());
    RecordedList::TListFile file(c.parPath);
    if (c.fileInStep && file.Append(n, entry)) {
        c.bytesWritten += file.BytesWritten();
        return true;
    }
    // No list yet, one of another layout, or one that missed an earlier write: written whole.
    c.bytesWritten += file.BytesWritten();
    return rewriteList(c, error);
}

bool THandOver::Peek(int ch, THandedRecord& record) const
{
    const Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    if (!ValidChannel(ch) || c.waiting.empty())
        return false;
    record.channel = ch;
    record.index = c.waiting.front().index;
    record.entry = c.waiting.front().entry;
    record.bufPath = c.bufPath;
    record.ringSize = c.ringSize;
    record.listedMs = c.listedMs.front();
    return true;
}

bool THandOver::Take(int ch, quint32 index, QString* error)
{
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    if (!ValidChannel(ch) || c.waiting.empty() || c.waiting.front().index != index)
        return false;
    c.waiting.pop_front();
    c.wholeUntil.pop_front();
    c.listedMs.pop_front();
    c.packed = index;
    ++c.takenSinceCut;
    RecordedList::TListFile file(c.parPath);
    bool ok = c.fileInStep && file.SetPacked(index);
    if (ok && c.waiting.empty())
        ok = file.CutToHeader(); // drained: the sections of the taken records go
    c.bytesWritten += file.BytesWritten();
    if (ok && !c.waiting.empty() && c.takenSinceCut >= MinTakenBeforeRewrite
        && c.takenSinceCut >= qint64(c.waiting.size()))
        return rewriteList(c, error);
    if (!ok)
        return rewriteList(c, error);
    return true;
}

bool THandOver::LoadList(int ch, QString* error)
{
    Channel& c = Ch(ch);
    std::lock_guard<std::mutex> lock(c.lock);
    RecordedList::TListContent content;
    if (!ValidChannel(ch) || !RecordedList::Read(c.parPath, content, error))
        return false;
    // With nothing waiting the counters start again (a list can then never run out of numbers).
    c.recorded = content.waiting.empty() ? 0 : content.recorded;
    c.packed = content.waiting.empty() ? 0 : content.packed;
    if (content.ringSize > 0)
        c.ringSize = content.ringSize;
    c.waiting.assign(content.waiting.begin(), content.waiting.end());
    // The earlier writer came at least to the end of the last record it listed: a record a whole ring behind that
    // was written over before this start.
    c.writeEnd = 0;
    c.wholeUntil.clear();
    c.listedMs.assign(c.waiting.size(), -1);
    for (const RecordedList::TListedRecord& r : c.waiting) {
        c.writeEnd = std::max(c.writeEnd, r.entry.pos + std::max<qint64>(0, r.entry.size));
        c.wholeUntil.push_back(c.ringSize > 0 ? r.entry.pos + c.ringSize : std::numeric_limits<qint64>::max());
    }
    c.takenSinceCut = 0;
    c.fileInStep = false; // rewritten in this program's layout at its next change
    if (content.missing > 0)
        content.problems << QStringLiteral("%1 listed records have no section").arg(content.missing);
    if (error)
        *error = content.problems.join(QStringLiteral("; "));
    return true;
}

qint64 THandOver::ListedNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
