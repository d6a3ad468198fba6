#pragma once
// Byte-range file access at 64-bit positions and ring files: a file seen as `ringBlocks` blocks of `blockSize`
// bytes, addressed by a logical byte position that only grows. The block a position p maps to is
// ceil(p / blockSize) mod ringBlocks. A ring file never holds a header.

#include <QString>
#include <QtGlobal>

// Reads count bytes at position. True only when exactly count bytes were read; false when the file is missing
// or no regular file, the position is negative or any error occurs.
bool ReadRange64(const QString& name, void* buffer, qint64 count, qint64 position);

// Writes count bytes at the full 64-bit position. The file is emptied first when create is set and created when
// it does not exist. Only a regular file is written, and never through a symbolic link at the name.
// True only when exactly count bytes were written.
bool WriteRange64(const QString& name, const void* buffer, qint64 count, bool create, qint64 position);

// The system error code of the last failed ReadRange64/WriteRange64 of this thread (0 when none), for diagnosis.
int LastRangeError();

// ceil(count / blockSize); 0 when blockSize <= 0.
qint64 BlockCount(qint64 count, qint64 blockSize);

// Writes count bytes at the logical position. With ringBlocks <= 0 the file is plain: count bytes at byte
// `position`, result position + count. Otherwise the write starts at block ceil(position / blockSize) mod
// ringBlocks and wraps to offset 0 when it runs past the last block; the result is the logical position after
// the write rounded up to a whole block, or -1 when a write fails or count exceeds the whole ring.
qint64 RingWrite(const QString& name, const void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count,
                 qint64 position);

// Mirror of RingWrite with ReadRange64. Plain when ringBlocks <= 0 or blockSize <= 0 (result position + count,
// or -1 when the read fails); -1 when a read fails.
qint64 RingRead(const QString& name, void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count, qint64 position);

// RingRead on a descriptor the caller keeps open (a reader walking many blocks opens the file once); the error
// of a failed read is kept for LastRangeError.
qint64 RingReadFd(int fd, void* buffer, qint64 ringBlocks, qint64 blockSize, qint64 count, qint64 position);

// Copies count bytes of a ring, from the logical start position on, into the plain file destName (created anew),
// in 64 KiB chunks, the ring and the destination each opened once. -1 at once when the destination's drive root
// is not an existing folder; the copy stops when the drive root disappears or a chunk fails. The destination
// appears only when every byte was copied (written under a temporary name, then renamed over destName); an
// earlier file of that name stays as it was otherwise. Returns the number of bytes copied, -1 when the whole
// copy could not be put in place. A copy that falls short leaves its side in LastRingCopyFailure and the system's
// reason in LastRangeError.
qint64 RingCopyToFile(const QString& ringName, qint64 ringBlocks, qint64 blockSize, const QString& destName,
                      qint64 count, qint64 startPosition);

// Which side of this thread's last RingCopyToFile failed: the ring (not opened or not read) or the destination
// (its drive root gone, not created, not written, not renamed into place); None after a whole copy.
enum class TRingCopyFailure { None, Ring, Destination };
TRingCopyFailure LastRingCopyFailure();
