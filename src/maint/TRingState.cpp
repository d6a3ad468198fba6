/*
 * Holds a snapshot of the channels' rings and tells from it whether a row's sound is still there
 * and how much of it can be read, and copies it to a file. Positions are record numbers that may
 * exceed the capacity; the remainder gives the place in the ring file. Nothing here refreshes
 * packPos later, so a run that needs the current position has to take a new state.
 */
#include "maint/TRingState.h"

#include "i18n/TDict.h"
#include "pack/Tfrm_SvPack.h"
#include "kernel/RingFile.h"
#include "platform/ErrnoText.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

QString failureText(const char* what, const QString& path, int error)
{
    return Dict().Translate(QLatin1String(what)) + QStringLiteral(" \"") + path + QLatin1Char('"')
        + (error ? QStringLiteral(": ") + ErrnoText(error) : QString());
}

} // namespace

TRingState TRingState::FromSettings()
{
    // Worker threads (backup, revision) call this: the settings come as copies taken under their lock.
    TRingState state;
    const Tfrm_SvPack::TStoredState stored =
        Tfrm_SvPack::ReadStateFile(TPackLedger::StateFileName(WorkerSettings().dbDir));
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        const TChannelPackSettings settings = ChannelPackSettings(ch);
        Channel& c = state.channels_[size_t(ch)];
        c.ring = settings.ring;
        c.capacity = settings.ringRecords;
        c.packPos = stored.packPos[size_t(ch)];
    }
    return state;
}

TRingState TRingState::FromBackupDay(const QString& dayFolder)
{
    TRingState state;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        Channel& c = state.channels_[size_t(ch)];
        c.ring = dayFolder + QString::number(ch) + QStringLiteral(".pkc");
        c.capacity = QFileInfo(c.ring).size() / RecordBytes;
        // With 0 here packPos - startPos is not positive for any position from 0 up, so
        // SoundPresent holds once the file has one whole record.
        c.packPos = 0;
    }
    return state;
}

qint64 TRingState::ReadableBytes(int ch, qint64 startPos, qint64 bytes) const
{
    const Channel& c = Of(ch);
    const qint64 ringBytes = c.capacity * RecordBytes;
    const qint64 fileBytes = QFileInfo(c.ring).size();
    // The test keeps a capacity of 0 from causing a division by zero.
    const qint64 start = ringBytes > 0 ? (startPos * RecordBytes) % ringBytes : 0;
    if (fileBytes >= ringBytes || start + bytes > ringBytes)
        return bytes;
    // In a ring of 1000 records whose file has 10000 bytes, 2048 bytes from record 8 start at byte
    // 8192, so 1808 are readable; from record 10 none are.
    return std::clamp<qint64>(fileBytes - start, 0, bytes);
}

bool TRingState::SoundPresent(int ch, qint64 startPos) const
{
    if (!ValidChannel(ch))
        return false;
    const Channel& c = Of(ch);
    // With packPos 5000 and capacity 1000, record 4001 is present (difference 999) and 4000 is not
    // (1000): it shares its place with record 5000, the next to be written.
    return c.packPos - startPos < c.capacity;
}

TRingState::TCopy TRingState::CopyOut(int ch, qint64 startPos, qint64 bytes, const QString& dest) const
{
    TCopy out;
    const Channel& c = Of(ch);
    const qint64 readable = ReadableBytes(ch, startPos, bytes);
    if (bytes > 0 && readable == 0) {
        const QFileInfo ring(c.ring);
        // No read has been tried yet, so there is no system error to report and a code is chosen:
        // ENOENT for a missing ring file, EIO for one that is too short.
        out.error = failureText("Cannot read", c.ring, ring.exists() ? EIO : ENOENT);
        return out;
    }
    const qint64 copied = RingCopyToFile(c.ring, c.capacity, RecordBytes, dest, readable, startPos * RecordBytes);
    if (copied != readable) {
        const bool ringSide = LastRingCopyFailure() == TRingCopyFailure::Ring;
        out.error = failureText(ringSide ? "Cannot read" : "Cannot write", ringSide ? c.ring : dest, LastRangeError());
        return out;
    }
    out.ok = true;
    out.bytes = copied;
    return out;
}
