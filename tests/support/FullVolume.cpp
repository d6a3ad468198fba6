/*
 * Takes and gives back room in one of two ways, settled at construction by whether the tmpfs mount
 * succeeded. A failed mount, even as root, leaves mounted_ false, so Fill falls back to the
 * process's file-size limit.
 */
#include "support/FullVolume.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

TFullVolume::TFullVolume(qint64 bytes)
{
    if (!dir_.isValid() || ::geteuid() != 0)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

TFullVolume::~TFullVolume()
{
    Release();
    if (mounted_) {
        // Emptied while still mounted, so that after the detach dir_, destroyed later, finds a
        // plain empty folder.
        QDir(dir_.path()).removeRecursively(); // the mount's own contents
        ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
}

void TFullVolume::Fill()
{
    if (mounted_) {
        const QByteArray filler = QFile::encodeName(Path() + QStringLiteral("filler"));
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        std::vector<char> block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // What is left is less than a block: take it byte by byte.
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // A second Fill would otherwise save the lowered limit as the one to restore.
    if (limited_)
        return;
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedXfsz_ = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = saved_;
    // Just the soft limit drops; the hard one stays, so Release can raise it again without
    // privileges.
    low.rlim_cur = 0;
    limited_ = ::setrlimit(RLIMIT_FSIZE, &low) == 0;
}

void TFullVolume::Release()
{
    if (mounted_)
        QFile::remove(Path() + QStringLiteral("filler"));
    if (limited_) {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, savedXfsz_);
        limited_ = false;
    }
}
