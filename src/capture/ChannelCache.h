#pragma once
// A channel's packed-cache file (its packed ring, [Cfg.smpCBPath]) made at its full size in advance, or deleted,
// together with the channel's rows in the recent day tables, which point into the old cache.
//
// What the two operations promise:
//   - reserving claims the whole size on the disk (posix_fallocate, so a full disk shows now and not while
//     packing) under a temporary name in the cache's folder, and renames it over the old cache only when every
//     byte was claimed and the close succeeded. A drive that is not ready, too little room or a failing
//     allocation is reported and changes nothing: the old cache and the rows stay as they were;
//   - the rows are removed only after the new cache is in place (reserve) or after the path was found to be a
//     file that can go (delete);
//   - the size is exact: the cache record count x 1024 bytes.
// The space is claimed in strides of 65565 bytes, each one a step of the progress.
//
// Neither operation knows the database or the drive check: the caller hands them in (TCacheJob), so the
// recorder and the command-line tool run the same sequence.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Claims length bytes at offset of the open file; 0 or an errno value. The real one is posix_fallocate.
using TAllocateStep = std::function<int(int fd, qint64 offset, qint64 length)>;
int AllocateOnDisk(int fd, qint64 offset, qint64 length);

struct TCacheJob {
    int channel = 0;
    QString file; // the cache file
    qint64 size = 0; // bytes
    // The drive check of the file's path with the room needed; false with the message to show. Not set: none
    // (the allocation still finds a full disk).
    std::function<bool(const QString& file, double requiredMB, QString* message)> checkDisk;
    // Removes the channel's rows from the days the revision keeps; returns the rows removed and names the tables
    // that could not be changed in *problems. Not set: no rows are touched.
    std::function<int(int channel, QStringList* problems)> deleteRows;
    std::function<void(qint64 done, qint64 whole)> progress;
    TAllocateStep allocate; // not set: AllocateOnDisk
};

struct TCacheOutcome {
    bool ok = false;
    QString message; // why it failed (already translated), empty on success
    int rowsDeleted = 0;
    QStringList problems; // day tables whose rows could not be removed (the file part still succeeded)
};

// The bytes of one stride of the pre-allocation.
inline constexpr qint64 CacheStride = 65565;

// The cache size of a record count (records of 1024 bytes).
inline qint64 CacheBytes(qint32 records)
{
    return qint64(records) * 1024;
}

// Drive check, then the file claimed in strides under a temporary name and renamed over the old cache, then the
// rows removed.
TCacheOutcome ReserveChannelCache(const TCacheJob& job);

// The rows removed, then the file deleted (a cache that does not exist is no error; anything but a regular file
// at the path is refused before the rows are touched).
TCacheOutcome DeleteChannelCacheFile(const TCacheJob& job);
