/*
 * Repeats pread or pwrite through transferAll until the whole range is done, without moving the
 * descriptor's own file offset.
 */
#include "kernel/FdIo.h"

#include <cerrno>
#include <unistd.h>

namespace {

template <typename Op> bool transferAll(size_t count, int64_t position, Op op)
{
    if (position < 0) {
        errno = EINVAL;
        return false;
    }
    size_t done = 0;
    while (done < count) {
        // Each round resumes where the last stopped: after 300 of 1000 bytes at position 50, op
        // gets offset 300, 700 bytes and position 350.
        const ssize_t n = op(done, count - done, off_t(position + int64_t(done)));
        if (n < 0) {
            // Interrupted before a byte moved: done is unchanged and the same range is asked for
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO; // end of file or no progress: the range is not all there
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

bool ReadAllAt(int fd, void* buffer, size_t count, int64_t position)
{
    auto* out = static_cast<char*>(buffer);
    return transferAll(count, position,
                       [&](size_t done, size_t n, off_t at) { return ::pread(fd, out + done, n, at); });
}

bool WriteAllAt(int fd, const void* buffer, size_t count, int64_t position)
{
    const auto* in = static_cast<const char*>(buffer);
    return transferAll(count, position,
                       [&](size_t done, size_t n, off_t at) { return ::pwrite(fd, in + done, n, at); });
}
