#include "db/TableTurn.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>

namespace TableTurn {

namespace {

// Far past any record a table can hold (its records are addressed by 32-bit numbers of at most 64 KiB each).
constexpr off_t kTurnByte = off_t(INT64_MAX - 1);

struct flock turnRange(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kTurnByte;
    range.l_len = 1;
    range.l_pid = 0; // required by open file description locks
    return range;
}

int control(int fd, int command, struct flock* range)
{
    int rc;
    do
        rc = ::fcntl(fd, command, range);
    while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

bool Announce(int fd)
{
    struct flock range = turnRange(F_WRLCK);
    return fd >= 0 && control(fd, F_OFD_SETLK, &range) == 0;
}

void Withdraw(int fd)
{
    struct flock range = turnRange(F_UNLCK);
    if (fd >= 0)
        control(fd, F_OFD_SETLK, &range);
}

bool Wanted(int fd)
{
    struct flock range = turnRange(F_WRLCK);
    return fd >= 0 && control(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

} // namespace TableTurn
