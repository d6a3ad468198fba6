/*
 * Takes a non-blocking exclusive flock in the constructor and keeps its descriptor until the
 * destructor. Folder, open, file type and owner are checked in turn before the lock is tried, and
 * the first failure sets the state and error text and ends the attempt. The descriptor is stored
 * only on success, so fd_ >= 0 goes with State::Taken.
 */
#include "platform/instance/InstanceLock.h"

#include "platform/AppPaths.h"
#include "platform/ErrnoText.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TInstanceLock::TInstanceLock(const QString& name, const QString& lockFile)
    : fileName_(lockFile.isEmpty() ? AppPaths::RuntimeDir() + name + QStringLiteral(".lock") : lockFile)
{
    const auto unusable = [this](const QString& why) {
        error_ = QStringLiteral("cannot take the lock file %1: %2").arg(fileName_, why);
        state_ = State::Unusable;
    };
    // A folder another user can change (one made in our place in /tmp) could take the lock from under us.
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName_).path());
    struct stat fst {};
    // A root-owned sticky folder such as /tmp with mode 1777 passes, while the same folder with
    // mode 0777 is refused. When lstat fails, for instance on a missing folder, the open below
    // reports the reason.
    if (::lstat(folder.constData(), &fst) == 0 && S_ISDIR(fst.st_mode) && fst.st_uid != ::geteuid()
        && !(fst.st_uid == 0 && (fst.st_mode & S_ISVTX)) && (fst.st_mode & (S_IWGRP | S_IWOTH))) {
        unusable(QStringLiteral("its folder belongs to another user and others may change it"));
        return;
    }
    const QByteArray path = QFile::encodeName(fileName_);
    // Without blocking: a FIFO at the lock path must not hang the start.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        unusable(errno == ELOOP ? QStringLiteral("it is a symbolic link") : ErrnoText(errno));
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        // Saved before close, which may change errno. If fstat failed, st is still zeroed, so
        // st_mode 0 selects this error text.
        const int error = errno;
        ::close(fd);
        if (!S_ISREG(st.st_mode))
            unusable(st.st_mode ? QStringLiteral("it is not a regular file") : ErrnoText(error));
        else
            unusable(QStringLiteral("it belongs to another user"));
        return;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            error_ = QStringLiteral("another copy is running (lock file %1)").arg(fileName_);
            state_ = State::AnotherInstance;
        } else {
            unusable(ErrnoText(error));
        }
        return;
    }
    fd_ = fd;
    state_ = State::Taken;
}

TInstanceLock::~TInstanceLock()
{
    // The lock file stays on disk; its existence alone does not mean the lock is held.
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}
