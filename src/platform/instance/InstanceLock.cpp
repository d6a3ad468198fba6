#include "platform/instance/InstanceLock.h"

#include "platform/AppPaths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TInstanceLock::TInstanceLock(const QString& name, const QString& lockFile)
    : fileName_(lockFile.isEmpty() ? AppPaths::RuntimeDir() + name + QStringLiteral(".lock") : lockFile)
{
    const QByteArray path = QFile::encodeName(fileName_);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TInstanceLock::~TInstanceLock()
{
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}
