/*
 * Moves exact byte counts between memory and files at given offsets, and splits a ring transfer
 * that crosses the ring's end into two parts. ringSpan does the position arithmetic for writing,
 * reading and copying, and the logical position it yields is where the next transfer starts.
 * RingWrite goes through WriteRange64, which opens the file for each part, while RingRead opens it
 * once and hands the descriptor to RingReadFd. RingCopyToFile feeds chunks into a TReplaceFile
 * that is committed only after the last byte. Error details are kept per thread beside the plain
 * results.
 */
#include "kernel/RingFile.h"

#include "kernel/FdIo.h"
#include "kernel/Kernel.h"
#include "platform/files/SafeFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local int lastError = 0;
thread_local TRingCopyFailure lastCopyFailure = TRingCopyFailure::None;

bool fail(int err)
{
    // A failure that left errno at 0 is stored as EIO, since 0 means no error to the caller. The
    // false result lets callers write "return fail(...)" or "|| fail(errno)".
    lastError = err ? err : EIO;
    return false;
}

} // namespace

int LastRangeError()
{
    return lastError;
}

TRingCopyFailure LastRingCopyFailure()
{
    return lastCopyFailure;
}

bool ReadRange64(const QString& name, void* buffer, qint64 count, qint64 position)
{
    lastError = 0;
    if (count < 0 || position < 0 || (count > 0 && !buffer))
        return fail(EINVAL);
    const int fd = OpenRegularFile(name, O_RDONLY);
    if (fd < 0)
        return fail(errno);
    // The error is stored before close, which could overwrite errno.
    const bool ok = ReadAllAt(fd, buffer, size_t(count), position) || fail(errno);
    ::close(fd);
    return ok;
}

bool WriteRange64(const QString& name, const void* buffer, qint64 count, bool create, qint64 position)
{
    lastError = 0;
    if (count < 0 || (count > 0 && !buffer))
        return fail(EINVAL);
    if (position < 0)
        return fail(EINVAL);
    // Files written here are the program's own: never written through a link.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | (create ? O_TRUNC : 0);
    const int fd = OpenRegularFile(name, flags);
    if (fd < 0)
        return fail(errno);
    bool ok = WriteAllAt(fd, buffer, size_t(count), position) || fail(errno);
    // A failed close can be the first sign of a lost write, so it turns success into failure; an
    // earlier error is kept.
    if (::close(fd) != 0 && ok)
        ok = fail(errno);
    return ok;
}

qint64 BlockCount(qint64 count, qint64 blockSize)
{
    if (blockSize <= 0 || count <= 0)
        return 0;
    // Dividing first avoids the overflow that adding blockSize - 1 to a large count could cause:
    // 10 bytes in blocks of 4 give 2 + 1 = 3.
    return count / blockSize + (count % blockSize ? 1 : 0);
}

namespace {

// Where a ring transfer of `count` bytes at the logical `position` lands in the file: the first part at
// `firstOffset` of `firstCount` bytes, the rest (if any) at offset 0.
struct RingSpan {
    qint64 firstOffset = 0;
    qint64 firstCount = 0;
    qint64 next = 0; // logical position after the transfer, block-aligned
};

RingSpan ringSpan(qint64 ringBlocks, qint64 blockSize, qint64 count, qint64 position)
{
    // With 4 blocks of 100 bytes, 250 bytes at position 300 give g = 3, h = 3 and m = 3. As 6
    // exceeds 4, 100 bytes go to offset 300 and the other 150 to offset 0, and next is 600. A
    // position of 250 gives the same span, because it is rounded up to block 3.
    const qint64 g = BlockCount(count, blockSize);
    const qint64 h = BlockCount(position, blockSize);
    const qint64 m = h % ringBlocks;
    RingSpan s;
    s.firstOffset = m * blockSize;
    s.firstCount = (g + m > ringBlocks) ? (ringBlocks - m) * blockSize : count;
    s.next = (g + h) * blockSize;
    return s;
}

} // namespace

qint64 RingWrite(const QString& name, const void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count,
                 qint64 position)
{
    if (ringBlocks <= 0) {
        if (!WriteRange64(name, buffer, count, false, position))
            return -1;
        return position + count;
    }
    // Holding count to the ring's size makes the wrapped part end at or before firstOffset, so a
    // transfer never overwrites its own start.
    if (blockSize <= 0 || count < 0 || position < 0 || count > ringBlocks * blockSize)
        return -1;
    const RingSpan s = ringSpan(ringBlocks, blockSize, count, position);
    const auto* in = static_cast<const char*>(buffer);
    // create stays false because emptying the file would drop the other blocks. If the second part
    // fails, the first is already in the file although the result is -1.
    if (!WriteRange64(name, in, s.firstCount, false, s.firstOffset))
        return -1;
    if (s.firstCount < count && !WriteRange64(name, in + s.firstCount, count - s.firstCount, false, 0))
        return -1;
    return s.next;
}

qint64 RingReadFd(int fd, void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count, qint64 position)
{
    lastError = 0;
    if (count < 0 || position < 0 || (count > 0 && !buffer)) {
        fail(EINVAL);
        return -1;
    }
    auto* out = static_cast<char*>(buffer);
    if (ringBlocks <= 0 || blockSize <= 0) {
        if (!ReadAllAt(fd, out, size_t(count), position)) {
            fail(errno);
            return -1;
        }
        return position + count;
    }
    if (count > ringBlocks * blockSize)
        return -1;
    const RingSpan s = ringSpan(ringBlocks, blockSize, count, position);
    if (!ReadAllAt(fd, out, size_t(s.firstCount), s.firstOffset)
        || (s.firstCount < count && !ReadAllAt(fd, out + s.firstCount, size_t(count - s.firstCount), 0))) {
        fail(errno);
        return -1;
    }
    return s.next;
}

qint64 RingRead(const QString& name, void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count, qint64 position)
{
    lastError = 0;
    // Bad arguments are refused here, before the open, so that such a call does not touch the
    // file.
    if (count < 0 || position < 0) {
        fail(EINVAL);
        return -1;
    }
    if (ringBlocks > 0 && blockSize > 0 && count > ringBlocks * blockSize)
        return -1;
    const int fd = OpenRegularFile(name, O_RDONLY);
    if (fd < 0) {
        fail(errno);
        return -1;
    }
    const qint64 next = RingReadFd(fd, buffer, ringBlocks, blockSize, count, position);
    ::close(fd);
    return next;
}

qint64 RingCopyToFile(const QString& ringName, qint64 ringBlocks, qint64 blockSize, const QString& destName,
                      qint64 count, qint64 startPosition)
{
    lastError = 0;
    lastCopyFailure = TRingCopyFailure::None;
    const auto failed = [](TRingCopyFailure side, int err) {
        lastCopyFailure = side;
        fail(err);
    };
    const QString root = DriveRoot(destName);
    if (!DirectoryExists(root)) {
        failed(TRingCopyFailure::Destination, ENOENT);
        return -1;
    }
    constexpr qint64 chunk = 65536;
    const bool ring = ringBlocks > 0 && blockSize > 0;
    if (count < 0 || startPosition < 0) {
        failed(TRingCopyFailure::Ring, EINVAL);
        return -1;
    }
    // The count is known not to be negative here, which the cast to size_t relies on.
    std::vector<char> buf(size_t(qMin<qint64>(chunk, count)));
    TReplaceFile out(destName);
    if (!out.Open()) {
        failed(TRingCopyFailure::Destination, errno);
        return -1;
    }
    // A count of 0 opens no ring, skips the loop and goes straight to Commit.
    const int fd = count > 0 ? OpenRegularFile(ringName, O_RDONLY) : -1;
    if (count > 0 && fd < 0) {
        // The error is taken before Discard, whose own calls could change errno. The result is 0
        // bytes copied, not -1, so only LastRingCopyFailure tells this case from an empty copy.
        failed(TRingCopyFailure::Ring, errno);
        out.Discard();
        return 0;
    }
    qint64 readPos = startPosition;
    qint64 written = 0;
    while (written < count) {
        // Checked again before each chunk, so a drive that vanishes during a long copy is reported
        // as a destination failure.
        if (!DirectoryExists(root)) {
            failed(TRingCopyFailure::Destination, ENOENT);
            break;
        }
        const qint64 n = qMin(chunk, count - written);
        qint64 next = readPos + n;
        bool ok = false;
        if (!ring) {
            ok = ReadAllAt(fd, buf.data(), size_t(n), readPos);
        } else if (n <= ringBlocks * blockSize) {
            // One chunk, wrapping at the ring's end as RingRead does.
            const RingSpan s = ringSpan(ringBlocks, blockSize, n, readPos);
            ok = ReadAllAt(fd, buf.data(), size_t(s.firstCount), s.firstOffset)
                && (s.firstCount >= n || ReadAllAt(fd, buf.data() + s.firstCount, size_t(n - s.firstCount), 0));
            next = s.next;
        }
        if (!ok) {
            failed(TRingCopyFailure::Ring, errno);
            break;
        }
        if (!out.Write(buf.data(), n)) {
            failed(TRingCopyFailure::Destination, errno);
            break;
        }
        readPos = next;
        // Counted only after the chunk was both read and written, so a broken-off copy returns the
        // bytes that reached the temporary file.
        written += n;
    }
    if (fd >= 0)
        ::close(fd);
    // Each break in the loop leaves written below count, and this is how a failed copy is told
    // from a whole one.
    if (written < count) {
        out.Discard();
        return written;
    }
    if (!out.Commit()) {
        failed(TRingCopyFailure::Destination, errno);
        return -1;
    }
    return written;
}
